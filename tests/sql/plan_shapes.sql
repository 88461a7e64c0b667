-- qensql: --no-error-stop --debug 0x4000
/* Plans of the query shapes beyond one table (debug bit 0x4000 prints the plan report):
   equijoins as sort-merge joins over sorted inputs, an outer join, DISTINCT, ORDER BY (with an
   unselected key, under DISTINCT too), set operations, a summary, a subquery, and two subqueries with a report each. */
create table one (a num, b char(8));
create table two (a num, c char(4));
create table three (a num, d num);
select one.b, two.c, d * 2 as e from one, two, three where one.a = two.a and three.a = one.a;
select one.b from one left join two on one.a = two.a;
select one.b, d from one left join two on one.a = two.a, three where three.a = one.a;
select distinct b from one;
select b from one order by b desc;
select b from one order by a;
select distinct b from one order by a;
select a from one union select a from two union select a from three;
select a from one except select a from two;
select a from one intersect all select a from two;
select a from one outer union corr select a from two;
select count(*) from one;
select b from one where a in (select a from two);
select b from one where a in (select a from two) and exists (select * from three where d > 0);
