/* DATE, TODAY, TIME and DATETIME fold to one instant for the whole statement: every use
   sees the same value, on every row. SYS_SQLCONSTDATETIME=0 leaves them to run per row. */
create table t (x num);
insert into t values (1) values (2) values (3);
select x, datetime() - datetime() as d, today() - date() as e, time() - time() as f from t;
select count(*) as n from t where datetime() = datetime();
%let SYS_SQLCONSTDATETIME=0;
select count(*) as n from t where today() = date();
