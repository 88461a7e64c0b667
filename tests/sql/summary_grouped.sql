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
/* A group key that reads no table (an unnamed call of constants, grouped by its place) is
   made below the sort that groups the rows, also when an ORDER BY of a summary sorts the
   groups again: one group of 8 rows. */
select substr('Q', 1, 1), count(*) from t group by 1 order by 2;
/* A summary of a constant counts the rows of each group like COUNT(*): as a column of an
   inline view it is joined like any other column, here with the keys equal to the counts. */
select v.g, v.n, u.g from (select g, count(1) as n from t group by g) as v
  inner join t u on v.n = u.g order by 1, 3;
