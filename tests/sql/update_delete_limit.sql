-- qensql: --no-error-stop --output-row-limit 2
/* The output-row limit: an UPDATE rewrites exactly two rows and notes the limit, a DELETE
   deletes two rows (reading a third, which stays), and a statement with fewer rows than
   the limit ends normally. */
create table t (a num, b char(4));
insert into t values (1, 'a') values (2, 'b');
insert into t values (3, 'c') values (4, 'd');
update t set b = 'new';
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
delete from t where a > 1;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
update t set a = -a where a = 1;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
delete from t where a = 4;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
