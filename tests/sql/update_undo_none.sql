-- qensql: --no-error-stop --undo-policy none
/* A CHECK constraint refuses the third row of an UPDATE under undo policy NONE; then a
   duplicate key half-way through an UPDATE of a primary key. SQLOBS and SQLRC after each;
   the log says why each refused row was refused. */
create table t (id num primary key, n num, constraint small check (n < 10));
insert into t values (1, 1) values (2, 2) values (3, 9) values (4, 3);
update t set n = n + 1;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
update t set id = id * 2 where id > 1;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
