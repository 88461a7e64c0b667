-- qensql: --no-error-stop
/* Subqueries in expressions: scalar ones in the select list, WHERE and HAVING, IN and
   NOT IN with a missing tested value, EXISTS and NOT EXISTS, correlated EXISTS and
   scalar subqueries (outer values repeat, so the cache and the re-runs both show), a
   scalar subquery without a row (missing) and with two rows (the error), correlation
   passed through a nested subquery, IN over character columns of another length, and
   a subquery in an UPDATE's assignment. */
create table one (a num, b char(8));
create table two (a num, c char(4));
insert into one values (1, 'x') values (2, 'y') values (3, 'z') values (., 'm') values (1, 'w');
insert into two values (1, 'p') values (3, 'q') values (3, 'r');
select b from one where a in (select a from two);
select b from one where a not in (select a from two);
select b, (select max(a) from two) as m from one;
select b from one where a = (select min(a) from two);
select b from one where (select count(*) from two) in (1, 3);
select b from one where exists (select * from two where two.a = one.a);
select b from one where not exists (select * from two where two.a = one.a);
select b, (select max(c) from two where two.a = one.a) as c from one;
select b, (select a from two where a > 5) as none from one;
select b from one where a = (select a from two);
select b from one group by b having count(*) = (select count(*) from two where a = 1);
select b from one where exists (select * from two where a > 5);
select b from one where a in (select a from two where c = 'q');
select b from one where exists (select * from two where exists (select * from two t3 where t3.a = one.a and t3.c = two.c));
select b from one where b in (select c from two where c < 'x') or b in (select 'w' from two);
select b, (select count(*) from two where two.a = one.a) as n from one;
update one set a = (select max(a) from two) where b = 'm';
select * from one where a in (select a from two);
