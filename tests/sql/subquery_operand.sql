/* A scalar subquery as an operand of another expression, in the select list and in
   an UPDATE's SET: sums and products (which buffer binding flattens), concatenation on
   either side, a function argument, a correlated one inside arithmetic, and an
   uncorrelated one on both sides of one operator.
   A = (1,'x'), (2,'y'); B = (5,'q'), (7,'r'); max(k) of B is 7, min(k) 5, max(d) 'r'.
   Expected: z = 8 8; m = 5 10; w = 'x       r', 'y       r' (c is char(8)); v = 'r   x',
   'r   y' (d is char(4)); u = 'R' 'R'; s = 1 + 7*2 = 15, 2 + 7*2 = 16;
   n = k + (count of B rows with B.k > A.k * 3) = 1+2, 2+1 = 3 3; t = 7 - 5 = 2 2;
   in a CASE condition 'y' 'y'; negated -7 -7; two subqueries 7 + 5*k = 12 17; in WHERE
   k + 5 > 6 gives k = 2; coalesce(no row, 0) + 1 = 1 1; sum over the rows 14;
   after the UPDATE k = 7*2 = 14 and c = 'q   r' for both rows. */
create table a (k num, c char(8));
create table b (k num, d char(4));
insert into a values (1,'x') values (2,'y');
insert into b values (5,'q') values (7,'r');
select (select max(k) from b) + 1 as z from a;
select k * (select min(k) from b) as m from a;
select c || (select max(d) from b) as w from a;
select (select max(d) from b) || c as v from a;
select upcase((select max(d) from b)) as u from a;
select k + (select max(k) from b) * 2 as s from a;
select k + (select count(*) from b where b.k > a.k * 3) as n from a;
select (select max(k) from b) - (select min(k) from b) as t from a;
select case when (select max(k) from b) > 6 then 'y' else 'n' end as w from a;
select -(select max(k) from b) as n from a;
select (select max(k) from b) + (select min(k) from b) * k as s from a;
select k from a where k + (select min(k) from b) > 6;
select coalesce((select max(k) from b where k > 100), 0) + 1 as z from a;
select sum((select max(k) from b)) as t from a;
update a set k = (select max(k) from b) * 2, c = (select min(d) from b) || (select max(d) from b);
select * from a;
/* A subquery among the terms of a longer sum or product (the terms are gathered into
   one node): its value stays its own. With t3 empty the counts are 0. */
create table t3 (k num);
select (select count(*) from t3 where t3.k = a.k) * a.k * 2 as p,
       ((select count(*) from t3) + a.k) + 2 as s,
       ((select count(*) from t3) + 5) + 2 as c
  from a;
