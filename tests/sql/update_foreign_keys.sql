-- qensql: --no-error-stop
/* Changing parent keys that are referred to: ON UPDATE CASCADE carries the new key into
   the referring rows, SET NULL sets their key missing, RESTRICT refuses the change; a
   referring row cannot be given a key that has no parent. */
create table parent (k num primary key, name char(8));
insert into parent values (1, 'one') values (2, 'two') values (3, 'three');
create table casc (id num, k num, constraint fc foreign key (k) references parent on update cascade);
create table setn (id num, k num, constraint fs foreign key (k) references parent on update set null);
insert into casc values (10, 1) values (11, 2);
insert into setn values (20, 2) values (21, 3);
update parent set k = k + 10 where k < 3;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from parent;
select * from casc;
select * from setn;
update parent set name = 'renamed' where k = 11;
select * from casc;
create table rest (id num, k num, constraint fr foreign key (k) references parent on update restrict);
insert into rest values (30, 3);
update parent set k = 4 where k = 3;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update rest set k = 99;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update rest set k = 11;
select * from parent;
select * from rest;
