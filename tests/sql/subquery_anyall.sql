-- qensql: --no-error-stop
/* Comparisons with ANY and ALL subqueries: ANY stops at the first true comparison, ALL
   at the first false one; ANY over no rows is false, ALL over no rows is true; a
   correlated ANY, and ANY as a select item. */
create table one (a num, b char(8));
create table two (a num, c char(4));
insert into one values (1, 'x') values (2, 'y') values (3, 'z') values (., 'm') values (1, 'w');
insert into two values (1, 'p') values (3, 'q') values (3, 'r');
select b from one where a > any (select a from two);
select b from one where a >= all (select a from two);
select b from one where a < all (select a from two where a > 5);
select b from one where a = any (select a from two where a > 5);
select b from one where a = any (select a from two where two.a = one.a);
select b, a > any (select a from two) as gt from one;
