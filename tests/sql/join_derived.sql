-- qensql: --no-error-stop
/* Derived conditions: a restriction of one side of a join comparison to constants is
   copied to the other side and tested in its input (join_derived_plan.sql shows where
   they go); the rows must be those of the same query without the copies. Equalities in
   either orientation, a less-than join comparison with the restriction x = 6 (the other
   input gets y > 6), x > 6 (y > 6) and x < 6 (nothing follows), IN, BETWEEN, NE, a
   three-table chain, a contradiction (no rows), outer joins inside the join (nothing may
   be placed into an outer join, where a condition decides matching, not keeping),
   character columns of lengths 3 and 5 under LIKE (a pattern reads trailing blanks, so it
   is not copied between different lengths) and equality, and missing values: a missing
   value equals a missing value here and is smaller than every number, so 'ne 6' keeps the
   pair of missing values and 'is missing' finds it, also through a null-supplying side.
   Independent answers: sqlite3 on the same data (NULL for .) gives every listing but the
   three with missing values, whose rows are: ne 6 adds (5, 50) to sqlite3's (1, 10),
   (4, 30), (7, 80); is missing gives (5, 50); the left join gives b's rows 40, 70 and 80
   without a partner in c and row 50 with c's missing key, each with a's row 5. Implied
   comparisons of two columns of one table (i.x = b.y = i.w gives i.x = i.w, tested in
   i's scan): sqlite3 gives (1, 10), (6, 70), and here the missing values of
   row 5 also meet b's missing key (5, 50); i.x = b.y < i.w gives (2, 10). Calculated
   columns of an inline view take derived conditions in the view's step, which then
   computes them before its conditions (with the columns they are calculated from);
   sqlite3 gives the same rows except that here the missing d (or e) meets b's missing
   key too under 'calculated d < 8' (row ., 50).
   join_derived_loop.sql runs the same statements as step-loop joins; the listings are
   equal. */
create table a (x num, p num);
create table i (x num, w num, p num);
create table b (y num, q num);
create table c (z num, r char(3));
insert into i values (1, 1, 1), (1, 2, 2), (2, 2, 3), (3, 1, 4), (., ., 5), (3, 3, 6);
insert into a values (1, 1), (5, 2), (6, 3), (7, 4), (., 5), (6, 6), (9, 7);
insert into b values (1, 10), (6, 20), (7, 30), (8, 40), (., 50), (6, 60), (3, 70), (9, 80);
insert into c values (6, 'c6'), (7, 'c7'), (., 'cm'), (1, 'c1'), (7, 'c8');
create table s3 (s char(3));
create table s5 (t char(5));
insert into s3 values ('ab'), ('abc'), ('a');
insert into s5 values ('ab'), ('abc'), ('abcd'), ('a');
select p, q from a, b where a.x = b.y and a.x > 5 order by p, q;
select p, q from a, b where b.y = a.x and b.y = 6 order by p, q;
select p, q from a, b where a.x < b.y and a.x = 6 order by p, q;
select p, q from a, b where a.x < b.y and 6 < a.x order by p, q;
select p, q from a, b where a.x < b.y and a.x < 6 and a.x > 1 order by p, q;
select p, q from a, b where a.x = b.y and a.x in (1, 7) order by p, q;
select p, q from a, b where a.x = b.y and a.x between 6 and 8 order by p, q;
select p, q from a, b where a.x = b.y and a.x ne 6 order by p, q;
select p, q, r from a, b, c where a.x = b.y and b.y = c.z and c.z >= 7 order by p, q, r;
select p, q from a, b where a.x = b.y and a.x > 6 and b.y < 7;
select p, q, r from a, (select * from b left join c on b.y = c.z) v where a.x = v.y and a.x > 6 order by p, q, r;
select p, q, r from (select * from b left join c on b.y = c.z) v, a where v.z = a.x and a.x >= 7 order by p, q, r;
select s, t from s3, s5 where s3.s = s5.t and s3.s like 'ab_' order by s, t;
select s, t from s3, s5 where s3.s = s5.t and s3.s = 'ab' order by s, t;
select p, q from a, b where a.x = b.y and a.x is missing order by p, q;
select i.p, q from i, b where i.x = b.y and b.y = i.w order by i.p, q;
select i.p, q from i, b where i.x = b.y and b.y < i.w order by i.p, q;
select p, q, r from a, (select * from b left join c on b.y = c.z) v where a.x = v.z and a.x is missing
  order by p, q, r;
select d, q from (select x + 1 as d from a) as v, b where v.d = b.y and b.y > 6 order by d, q;
select d, q from (select x + 1 as d from a where calculated d < 8) as v, b where v.d = b.y order by d, q;
select d, q from (select x + 1 as d from a) as v, b where v.d = b.y and v.d in (6, 8) order by d, q;
select e, q from (select x + 1 as d, calculated d * 10 as e from a) as v, b where v.e = b.q and b.q > 30
  order by e, q;
/* A contradiction that makes the join empty drops its conditions, a subquery among them;
   the subquery's step leaves the statement's steps with it (no rows, and the statements
   after it run as before: a's 7 rows). */
select a.x, b.q from a, b where a.x = b.y and a.p < a.p and exists (select * from c where c.z > a.x);
select count(*) as n from a;
