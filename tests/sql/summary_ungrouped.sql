-- qensql: --no-error-stop --debug 0x4000
/* Summaries without GROUP BY: one row over the whole input, missing values skipped by
   every statistic but COUNT(*) and NMISS, COUNT(DISTINCT) keeping each value once (0
   and -0 are one value), COUNT(*) of a whole table taken from its row count, one row
   (COUNT 0, others missing) from an empty input, remerge with plain columns, HAVING. */
create table t (x num, c char(3));
insert into t values (10, 'b') values (20, 'a') values (5, ' ') values (., 'z') values (0, 'q')
              values (-0, 'q') values (20, 'a');
select count(*) from t;
select count(*) from t where x > 5;
select count(*), count(x), nmiss(x), sum(x), avg(x), min(x), max(x), range(x) from t;
select count(distinct x), sum(distinct x), count(distinct c) from t;
select max(c), min(c), count(c), nmiss(c) from t;
select count(*), sum(x), max(x), max(c) from t where x > 100;
select x, max(x) from t;
select x, sum(x) from t having x > avg(x);
select sum(x) from t having sum(x) > 1000;
select sum(x) from t having sum(x) > 10;
