-- qensql: --no-error-stop
/* Checks of the summary-function pass outside plain queries: a summary in an UPDATE's
   SET value (message 37) or a DELETE's WHERE (message 28), and GROUP BY items of a
   correlated subquery that name columns of the outer query (notes 34 and 35; an item
   mixing outer and local columns counts as outer). */
create table one (a num, b char(8), c num);
insert into one values (2, 'x', 1) values (1, 'y', 2);
update one set c = sum(c);
delete from one where sum(a) > 1;
validate select a from one o where exists (select count(*) from one i group by o.a);
validate select a from one o where exists (select count(*) from one i group by o.a, i.b);
validate select a from one o where exists (select count(*) from one i group by o.a + i.c);
validate select distinct a, count(*) from one group by a;
select * from one;
/* A summary in an ORDER BY is refused (message 28) and the GROUP BY under the ORDER BY
   is gone (note 29); ordering by the summary's select item or its position works: with
   a third row a = 2 the groups count a = 2 twice and a = 1 once. */
insert into one values (2, 'z', 3);
select a from one group by a order by count(*) desc;
select a, count(*) as n from one group by a order by n desc, a;
select a, count(*) as n from one group by a order by 2, 1;
