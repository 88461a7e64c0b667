-- qensql: --no-error-stop --debug 0x4000
/* Summaries with GROUP BY: the input is sorted by the group keys and each control break
   ends a group; missing keys form a group of their own; HAVING drops whole groups;
   COUNT(DISTINCT) counts within each group; remerge gives every row of a group back with
   the group's values; an empty input gives no row. */
create table t (g num, h char(2), x num);
insert into t values (2, 'a', 5) values (1, 'b', 10) values (., 'b', 1) values (1, 'a', 20)
              values (2, 'a', .) values (3, 'c', 0) values (1, 'b', 10) values (., 'c', 2);
select g, count(*), sum(x), avg(x), min(x), max(x) from t group by g;
select h, g, count(*) from t group by h, g;
select g, count(distinct x), count(x) from t group by g;
select g, sum(x) from t group by g having sum(x) > 4;
select g, x, sum(x) from t group by g;
select g, x, max(x) from t group by g having x = max(x);
select g, count(*) from t where x > 100 group by g;
