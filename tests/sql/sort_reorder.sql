-- qensql: --no-error-stop --debug 0x4000
/* Orders the plan already has, by reordering the step below (debug bit 0x4000 prints the
   plan): ORDER BY over DISTINCT has the duplicate elimination sort by the ORDER BY
   columns first, in their directions (ascending or descending), and the ORDER BY sort
   becomes a filter; ORDER BY of grouping columns (ascending) over GROUP BY has the
   grouping and its sort take them first; a GROUP BY in another order than the table is
   stored in follows the stored order and needs no sort; a grouping whose only selected
   column is its second item puts it first, so ORDER BY of it needs no sort. A
   DISTINCT over the key of a unique index (with or without a WHERE), or over another
   DISTINCT of the same columns, is not needed. Kept: a descending ORDER BY over GROUP
   BY, DISTINCT of columns beyond the unique key or of a column without one, DISTINCT
   over a join, ORDER BY over a DISTINCT that dropped its duplicate elimination. Every
   listing equals the rows of the same queries in SQLite (ties of the one ORDER BY over
   ties come in the order of the other grouping column). */
create table t (a num, b num, c num);
insert into t values (1, 2, 3), (1, 2, 3), (2, 1, 5), (2, 2, 6), (1, 1, 1), (3, 1, 2), (., 2, 7);
create table s as select * from t order by a, b;
create table u (k num, v num);
insert into u values (3, 1), (1, 2), (2, 2), (., 4), (5, 4);
create unique index k on u(k);
select distinct a, b from t order by b, a;
select distinct a, b from t order by b desc, a;
select distinct a, b, c from t order by c;
select a, b, count(*) as n from t group by a, b order by b, a;
select a, b, count(*) as n from t group by a, b order by b desc, a;
select b, a, count(*) as n from s group by b, a;
select b, count(*) as n, sum(c) as sc from t group by a, b order by b;
select distinct k from u order by k;
select distinct k from u where v > 1 order by k;
select distinct k, v from u order by k;
select distinct v from u;
select distinct a, b from (select distinct a, b from t) order by a, b;
select distinct x.v from u x, u y where x.k = y.k order by 1;
