-- qensql: --no-error-stop
/* Expressions that code generation compiles, over rows with missing values, each
   evaluated in a WHERE condition and in a select list; the same program interpreted
   (sql/compiled_expressions/interpret) gives the same listing and log. Expected by hand:
   2**3**2 is 2**9 = 512; 10 and 1 as BETWEEN bounds are ordered first, so 5 is between;
   x/0 is missing with one note per division operator, 10**400 with one note of a result
   past the largest number; a CASE without ELSE is blank;
   WHERE x keeps the rows where x is neither 0 nor missing. */
create table e (x num, y num, s char(5));
insert into e values (5, 2, 'a_b') values (., 0, 'ab') values (0, ., 'x');
select x+y as a, x/y as b, x**2 as c, 2**3**2 as d, -x as n, (x between 10 and 1) as f,
       (x in (1,3,7)) as g, s||'t' as h, case when x>1 then 'big' end as i, coalesce(x,y) as j
  from e;
select s, (s like 'a\_%' escape '\') as k from e;
select 1/0 as q, 10**400 as r from e;
%put SQLRC=&SQLRC;
select * from e where x;
select * from e where not x;
select * from e where y;
/* Conditions: AND, OR and NOT around comparisons, missing values ordered below every
   number (so x < 1 holds for a missing x), IS MISSING, NOT IN, NOT BETWEEN, comparisons
   of texts of different lengths padded with blanks. */
select * from e where x < 1;
select * from e where x = 5 and y = 2 or s = 'x';
select * from e where not (x < 1) and not (y = 0);
select * from e where x is missing or y is not missing and s ne 'ab';
select * from e where x not in (0, 5) or y not between 0 and 1;
select * from e where s = 'ab   ' and s > 'a' and s < 'b' and s ge 'ab';
select * from e where (x > 1) + (y > 1) = 2;
/* Values: CASE with an operand, searched CASE with ELSE, COALESCE over texts and
   numbers, MIN and MAX, comparisons used as numbers, concatenation of three texts,
   arithmetic folding over several operands. */
select case x when 5 then 'five' when 0 then 'zero' else 'other' end as c1,
       case when y > 1 then x*10 when y = 0 then -1 else 99 end as c2,
       coalesce(., y, x, 7) as c3, coalesce(' ', s) as c4,
       min(x, y) as mn, max(x, y) as mx, (x > y) * 10 as gt,
       s || '-' || s as cc, x + y + 1 as sum3, x * 2 - y / 2 as mix
  from e;
/* A calculated column is computed once and used in the WHERE condition. */
select x, x*x as sq from e where calculated sq > 1;
/* Calls: a library function, PUT with a format, and a subquery in an expression. */
select upcase(s) as u, put(x, 5.1) as p, x + (select max(y) from e) as sq from e;
/* A second query over the same rows runs its own compiled routines. */
select sum(x * 2) as total, count(*) as n from e where y is not missing or x is missing;
/* Numeric library functions called from compiled code: missing arguments, and invalid
   ones reported once per function with a missing result (log(0), sqrt(-1)). */
select mod(x, 3) as m, abs(-x) as ab, sqrt(x - 1) as r, log(y) as lg, max(x, y, 4) as mx3
  from e;
/* LIKE, CONTAINS and SOUNDS LIKE from compiled code: a literal pattern with an escape,
   a pattern taken from a column (kept while it repeats, prepared again when it changes),
   NOT LIKE, and a pattern whose escape is not followed by '_' or '%' (refused, as the
   interpreter refuses it). */
create table pat (t char(8), p char(8));
insert into pat values ('abc', 'a%') values ('abd', 'a%') values ('xbc', '_bc') values ('Abc', 'a%')
               values ('a%c', 'a%');
select t, p, (t like p) as lk, (t not like 'a%') as nl, (t contains 'bc') as ct,
       (t =* 'abd') as sl, (t like 'a!%c' escape '!') as esc
  from pat;
select t from pat where t like p and not (t contains 'd');
select t from pat where t like 'a!bc' escape '!';
/* NULLIF: a missing value (an empty text) when both are equal, two missing values
   included; a comparison taken as a number first. */
insert into e values (., ., 'ab');
select x, y, s, nullif(x, 5) as n1, nullif(x, y) as n2, nullif(s, 'ab') as n3,
       nullif(s, s) || '|' as n4, nullif(x > 1, 0) as n5
  from e;
/* The columns of set operations take their value from the input the row came from. */
create table g (x num, s char(3));
insert into g values (7, 'qq') values (., 'a');
select x, s from e union select x, s from g;
select x + 1 as z, upcase(s) as u from e except select x, s from g;
select x, s from e outer union corr select x, s from g;
