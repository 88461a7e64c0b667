-- qensql: --no-error-stop --debug 0x4000
/* UPDATE and DELETE are planned as their change step over a filtered scan of the
   target, shown by the method report, and change the rows the INSERT added. */
create table t (a num, b char(4));
insert into t values (1, 'x') values (2, 'y');
update t set a = 3 where b = 'x';
update t set b = 'z';
delete from t where a = 2;
delete from t;
select * from t;
