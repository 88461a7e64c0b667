-- qensql: --no-error-stop --debug 0x4000 --join-method merge
/* A sort whose input already delivers the rows in the order asked for becomes a plain
   filter (debug bit 0x4000 prints the plan): the grouping sort over a table stored in
   the grouping order, ORDER BY over a grouped summary on the same key, ORDER BY either
   column of a merge join's key (s.k over an inner merge join of s and t, and t.k too),
   and the sort below a second merge join on the same key. A sort stays when the order
   differs: descending, another column, a key the join is not ordered by. The rows are
   those of the same queries with every sort (sort_reuse_loop.sql gives the same listing
   with step-loop joins and no reuse of the merge joins' order). */
create table t (k num, v char(3));
insert into t values (3, 'c'), (1, 'a'), (2, 'b'), (1, 'd'), (., 'm');
create table s as select * from t order by k;
select k, count(*) as n from s group by k;
select k, count(*) as n from s group by k order by k;
select k, count(*) as n from s group by k order by k desc;
select v, count(*) as n from s group by v;
create table a (x num, p num);
create table b (x num, q num);
create table c (x num, r num);
insert into a values (3, 1), (1, 2), (2, 3), (., 5);
insert into b values (2, 10), (1, 20), (3, 30), (., 50), (4, 60);
insert into c values (1, 100), (2, 200), (., 300);
select a.x, p, q from a, b where a.x = b.x order by x;
select a.x, p, q from a, b where a.x = b.x order by b.x;
select a.x, p, q from a, b where a.x = b.x order by x desc;
select a.x, p, q from a, b where a.x = b.x order by p;
select a.x, p, q, r from a, b, c where a.x = b.x and b.x = c.x order by x;
select b.x, p, q from a right join b on a.x = b.x order by b.x;
