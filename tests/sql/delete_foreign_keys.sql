-- qensql: --no-error-stop
/* Deleting parent rows whose key is referred to: ON DELETE CASCADE deletes the referring
   rows, SET NULL sets their key missing, RESTRICT refuses the delete and, with an engine
   that answers for pending changes, the rows deleted before it come back. */
create table parent (k num primary key, name char(8));
insert into parent values (1, 'one') values (2, 'two') values (3, 'three');
create table casc (id num, k num, constraint fc foreign key (k) references parent on delete cascade);
create table setn (id num, k num, constraint fs foreign key (k) references parent on delete set null);
insert into casc values (10, 1) values (11, 2) values (12, 2);
insert into setn values (20, 2) values (21, 3);
delete from parent where k = 2;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from parent;
select * from casc;
select * from setn;
create table rest (id num, k num, constraint fr foreign key (k) references parent on delete restrict);
insert into rest values (30, 3);
delete from parent;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from parent;
select * from casc;
