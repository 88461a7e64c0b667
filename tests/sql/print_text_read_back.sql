-- qensql: --print-text
/* Statement texts that read back as the statement they came from: a join nested on the
   right of another keeps its parentheses, a column of an inline view is written through
   the view's alias (bare, starred or qualified), an inline view's renamed columns follow
   its alias, and the negated equality "not =" is taken back by the parser. */
create table p (k num, x num);
insert into p values (1, 10), (2, 20), (3, 30);
create table q (k num, y num);
insert into q values (1, 100), (2, 200);
create table r (k num, z num);
insert into r values (2, 2000), (3, 3000);

/* The right operand of the outer join is itself a join: only key 2 is in both q and r. */
select p.k, x, y, z from p left join (q join r on r.k = q.k) on p.k = q.k order by p.k;
/* The same nesting written back by the log text, and the negated equality as it writes it. */
select p.k, x from p where x not = 20 order by p.k;
select p.k from p where not (x not = 20);
/* Inline views: starred, bare and qualified references all go through the view's alias. */
select * from (select k, x from p) as v, (select k as qk, y from q) as w where v.k = qk order by y;
select x from (select k, x from p where k > 1) as v where k < 3;
/* Renamed columns of an inline view; the outer query sees only the new names. */
select * from (select k, x from p) as v (kk, xx) where kk = 3;
select n from (select k, x from p) as v (kk, n) where kk <> 1 order by n;
/* Sounds-like and its negation, written "=*" and "not =*": smith sounds like smyth. */
create table c (s char(8));
insert into c values ('smith'), ('jones');
select s from c where s =* 'smyth';
select s from c where s not =* 'smyth';
/* NULLIF is written as NULLIF, not as the COALESCE whose node kind it shares: 1 and 3
   stay, 2 becomes missing. */
select nullif(k, 2) as nk from p order by k;
/* A column of an inline view nested in another is qualified by the inner view inside the
   outer view's query, and by the outer view outside it. */
select w.z from (select x * 10 as z from (select k as x from p where k > 1) as u
  where x < 3) as w;
/* A select-list alias named again in ORDER BY or GROUP BY is written bare: it is no column
   of the table. */
select x as kx from p order by kx desc;
select k > 1 as big, count(*) as n from p group by big;
/* Numbers keep every digit that tells them apart: 19.999999 is not 20 (rows 20 and 30),
   and 123456.7 is not 123457. */
select k from p where x > 19.999999 and x * 0.1 < 123456.7 order by k;
/* A summary straight over a view writes the view with its alias around its own columns,
   which its tables name inside it: 2 rows with total 50, then 2 rows with total 100. */
select count(*) as n, sum(z) as total from (select k * 10 as z, x from p where k > 1) as q;
create view pv as select k, x * 2 as x2 from p where k > 1;
select count(*) as n, sum(x2) as total from pv;
/* A stored view named without an alias is written with its own name as the alias, and a
   calculated column of a view named from outside goes through the view: (3, 60), then
   (1, 100, 2000) and (2, 200, 3000). */
select pv.k, x2 from pv where x2 > 50 order by k;
select k, y, z from q natural join (select k - 1 as k, z from r) v order by k;
/* The shared column of a natural join named in GROUP BY is written by its position. */
select k, count(*) as n from p natural full join r group by k;
/* A negative operand after a minus sign is written apart from it, since "--" would begin
   a comment: (1, 2, 11, 1), (2, 3, 22, 2), (3, 4, 33, 3). */
select k, k - (-1) as a, x - (-k) as b, -(-k) as c from p order by k;
/* The operand of a minus sign keeps its parentheses when it is an operator form:
   (1, -11, -100), (2, -22, -400), (3, -33, -900). */
select k, -(x + k) as a, -(x ** 2) as d from p order by k;
/* A unary plus is written as a plus sign, its operand parenthesised when it is an
   operator form: (1, 1, 11, -1, -9), (2, 2, 22, -2, -18), (3, 3, 33, -3, -27). */
select k, +k as a, +(x + k) as b, -(+k) as c, k - +x as d from p order by k;
/* A negated predicate keeps its "not" when its subject holds a predicate of its own (here
   in a subquery: q has 2 rows with k between 1 and 2, and 2 is not in (5), so every row of
   p); minus zero is a negative operand too: (1, 1), (2, 2), (3, 3). */
select k from p where (select count(*) from q where q.k between 1 and 2) not in (5) order by k;
select k, k - (-0) as z from p order by k;
/* A summary straight over an inline view keeps its GROUP BY and HAVING in the text:
   mod(k, 2) over 1, 2, 3 is 1, 0, 1, so (1, 2) then (0, 1); the HAVING keeps g = 1 only. */
select g, count(*) as c from (select mod(k, 2) as g from p) group by g order by c desc, g;
select g, count(*) as c from (select mod(k, 2) as g from p) group by g having count(*) > 1;
