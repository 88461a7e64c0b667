-- qensql: --no-error-stop --debug 0x4000
/* Summary functions turned into summary steps: plans and results of the common shapes,
   and the messages for summaries where none may stand. */
create table one (a num, b char(8), c num);
insert into one values (1, 'x', 10) values (1, 'y', 20) values (2, 'x', 30) values (3, 'z', .);
/* Without GROUP BY: one row. */
select count(*) from one;
select count(*), count(c), sum(c), avg(c), max(b), min(c) from one;
select sum(c * 2) as twice, sum(1) as n, max(c * 2) from one where a < 3;
select count(distinct a), count(distinct b), sum(distinct c), max(distinct c) from one;
select distinct count(*) from one;
select count(*) into :rows from one;
%put rows=&rows;
/* With GROUP BY, selected or not, by an alias, with HAVING. */
select a, sum(c) as s from one group by a;
select sum(c) from one group by a;
select a as k, count(*) as n from one group by k;
select a * 2 as k, count(*) as n from one group by k;
select a, count(*) from one group by a having sum(c) > 15;
/* ORDER BY a summary's alias or position. */
select a, count(*) as n from one group by a order by n, a;
select a, sum(c) from one group by a order by 2, 1;
select a, count(*) as n from one group by a having n > 1;
/* A column that is not grouped: the results are merged back (note). */
select b, sum(c) from one group by a;
/* Summaries where none may stand. */
select a from one where sum(c) > 1;
select a, count(*) as n from one group by calculated n;
select sum(count(*)) from one;
select a, count(*) from one group by a order by count(*);
select sum(b || 'x') from one;
