-- qensql: --no-error-stop --undo-policy none
/* A duplicate key in the middle of a multi-row INSERT under undo policy NONE, then the
   same in an INSERT ... SELECT, with SQLOBS after each; the log says why each refused row
   was refused. */
create table k (id num primary key, v char(4));
insert into k values (1, 'a');
insert into k values (2, 'b') values (1, 'dup') values (3, 'c');
%put sqlobs=&sqlobs;
select * from k;
create table src (id num, v char(4));
insert into src values (4, 'd') values (1, 'dup') values (5, 'e');
insert into k select * from src;
%put sqlobs=&sqlobs;
select * from k;
