-- qensql: --no-error-stop
/* DELETE with a WHERE that matches nothing, one row, two rows, then without WHERE, with
   SQLOBS after each; the rows left are the others. */
create table t (a num, b char(4));
insert into t values (1, 'x') values (2, 'y') values (3, 'x') values (4, 'z') values (5, 'y');
delete from t where a > 100;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
delete from t where a = 4;
%put sqlobs=&sqlobs;
select * from t;
delete from t where b = 'y';
%put sqlobs=&sqlobs;
select * from t;
delete from t;
%put sqlobs=&sqlobs;
select * from t;
insert into t values (6, 'w');
select * from t;
