-- qensql: --no-error-stop
/* Subqueries called from compiled clauses: the routine suspends at the subquery, the
   driver runs it and resumes the routine with its row. The same program interpreted
   (sql/compiled_subqueries/interpret) gives the same listing and log. Expected values
   were worked out by hand (missing values order below every number and equal each
   other) and checked with sqlite3 where no missing value takes part. */
create table e (x num, y num, s char(5));
insert into e values (5, 2, 'a_b') values (., 0, 'ab') values (0, ., 'x');
create table f (k num, t char(3));
insert into f values (5, 'fiv') values (0, 'zer') values (0, 'zz');
/* A correlated scalar subquery as a value: 5 has no larger k (missing), a missing x
   is below every k (5), 0 is below 5. A text subquery without a row is blank. */
select x, (select max(k) from f where k > e.x) as m from e;
select x, s, (select t from f where k = e.x and t ne 'zz') as tt from e;
/* A scalar subquery without a row makes its comparison fail, and NOT of it hold; taken
   as a number the comparison is missing. */
select * from e where x = (select k from f where k > 100);
select * from e where not (x = (select k from f where k > 100));
select x, (x = (select k from f where k > 100)) * 10 as z from e;
/* A subquery with a row, in a comparison and in arithmetic. */
select * from e where y < (select max(k) from f);
select * from e where x + (select min(k) from f) = 5;
/* EXISTS and NOT EXISTS, correlated, also inside CASE. */
select * from e where exists (select * from f where f.k = e.x);
select * from e where not exists (select * from f where f.k = e.x);
select x, case when exists (select * from f where f.k = e.x) then 'y' else 'n' end as h from e;
/* IN and NOT IN over numbers and texts. */
select * from e where x in (select k from f);
select * from e where x not in (select k from f where t ne 'zz');
select * from e where s in (select t from f) or s not in (select t from f where k = 0);
select * from e where (x in (select k from f where t = 'zz')) = 0;
/* Columns of the enclosing query inside the subquery's own compiled select list:
   5 adds (5+5)+(0+5)+(0+5) = 20, a missing x gives a missing sum, 0 gives 5. */
select x, (select sum(k + e.x) from f) as m from e;
select x, s, (select min(t || e.s) from f where k <= e.x) as m from e;
/* ANY and ALL: the step tests its comparison row by row and answers with its truth;
   ANY over no row is false, ALL over no row true. */
select * from e where x > any (select k from f);
select * from e where not (x < all (select k from f where k > 0)) or y = 2;
select x, (x = any (select k from f)) as a, (s > all (select t from f where k = e.x)) as b from e;
select * from e where y < any (select k from f where k > 100);
select * from e where y < all (select k from f where k > 100);
/* A scalar subquery taken as a condition: true when neither 0 nor missing. */
select * from e where y = 0 or (select max(k) from f where k < e.x);
select x, ((select max(k) from f where k < e.x) and 1) as z from e;
/* A scalar subquery with more than one row stops the statement. */
select * from e where x = (select k from f);
