-- qensql: --no-error-stop
/* Inline views (queries in FROM) over one table: selected whole and in part, with WHERE
   inside and outside, column names written after the alias, calculated columns used
   outside, aliases as qualifiers, nesting, and inline views as the source of INSERT and
   SELECT INTO. */
create table one (a num, b char(8));
insert into one values (1, 'bolt') values (2, 'nut') values (3, 'washer') values (4, 'gear');
/* Whole and in part. */
select * from (select a, b from one);
select b from (select * from one);
/* WHERE inside, outside, and both. */
select a, b from (select a, b from one where a > 1);
select b from (select a, b from one) where a <= 2;
select b from (select a, b from one where a > 1) where a < 4;
/* Column names written after the alias rename the columns; the query's names are gone. */
select * from (select a, b from one) as v (num, name) where num >= 3;
select v.name from (select a, b from one where a <> 2) as v (num, name);
/* A calculated column used outside, in the select list and in WHERE. */
select b, twice from (select a * 2 as twice, b from one) where twice > 4;
select x + 1 as y from (select a + 100 as x from one) where x < 103;
/* An expression without a name gets a generated name; a written name names it. */
select * from (select a * 10, b from one where a = 1);
select * from (select a * 10, b from one) as v (big, name) where big > 20;
/* The alias qualifies the view's columns, also in a qualified star; a view without an
   alias lets its table's name qualify. */
select v.x, v.b from (select a as x, b from one) as v where v.x = 2;
select v.* from (select a as x, b from one) as v (p, q) where p < 2;
select one.b from (select a, b from one) where one.a = 3;
/* Nested inline views, each level with its own WHERE and calculated column. */
select w.z from (select x * 10 as z from (select a as x from one where a > 1) as u where x < 4) as w
  where z <> 30;
select q * 2 as r from (select p + 1 as q from (select a * 10 as p from one where a <> 2)
  where p > 5) where q < 100;
/* An inline view as the source of INSERT and of SELECT INTO. */
create table two (n num, label char(8));
insert into two select num, name from (select a, b from one where a > 2) as v (num, name);
select * from two;
select name into :picked from (select a, b from one) as v (num, name) where num = 4;
%put picked=&picked;
/* Two calculated columns of an inline view, one of them selected twice, one in an
   expression, under a WHERE outside: the filter merged into the view's keeps its early
   calculations (rows a = 2, 3, 4: (4, 2, 5), (6, 3, 7), (8, 4, 9)). */
select d, c, d + 1 as e from (select a * 2 as d, a as c from one where a > 1) where d > 2;
select d, c, d + 1 as e from (select a * 2 as d, a + 0 as c from one) as v where v.d > 2 order by c;
/* Constant columns of an inline view, two of them of one value: a column used only in an
   expression outside is not delivered as a result column of its own (each query has
   exactly the columns it selects: one row per row of one, (1, 1); (1, 2); (2, 1); a
   table of two columns a, v1 with the rows (1, 1)). */
select v.v2 + 0, v.v1 from (select 1 as v1, 1 as v2 from one where a = 1) as v;
select v.v1, v.v2 * 2 as d from (select 1 as v1, 1 as v2 from one where a = 1) as v;
select max(v.v2, v.v2) + 1 as m, v.v1 from (select 1 as v1, 1 as v2 from one where a = 1) as v;
create table const2 as select v.v2 + 0 as a, v.v1 from (select 1 as v1, 1 as v2 from one where a = 1) as v;
select * from const2;
