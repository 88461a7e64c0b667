-- qensql: --no-error-stop --debug 0x100
/* COUNT(*) alone over a whole table is answered from the table's row count: the step
   trace shows the summary asking its scan for no row. A WHERE, a second summary or a
   plain column beside it makes the summary read the rows. */
create table t (x num);
insert into t values (1) values (2) values (3);
select count(*) from t;
select count(*) from t where x > 1;
select count(*), sum(x) from t;
