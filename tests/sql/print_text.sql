-- qensql: --print-text --noprint
/* The statement echo writes each planned statement back as SQL text: clauses end in
   one column, nested queries open two columns left of their own, operators are
   parenthesised by their rule, literals keep doubled apostrophes, and no secret is
   written in the clear. */
create table t (id num, x num, s char(6) label='Ess', d num format=date9.);
insert into t values (1, 10, 'a''b  ', 0), (2, 20, 'xy', 1);
create table u (x num, z num);
insert into u set x = 1, z = 5;

/* A label with an apostrophe, a password option, OR of comparisons, LIKE with ESCAPE. */
select a.x as ax label='A''s', b.s from t a, t(pw=secret) b
  where a.x = 1 or b.s like 'a\%' escape '\';
/* Summaries, BETWEEN, NOT IN, GROUP BY, HAVING and ORDER BY line up. */
select x, count(*) as n, sum(id) as total from t where x between 1 and 50 and s not in ('q', 'r')
  group by x having count(*) > 0 order by 1;
/* A label equal to the name is not written; one differing in case is; formats. */
select x label='x', x as y label='Y', d format=yymmdd10., x format=8.2, x format=comma12. from t;
/* Joins: the join words, and the comma form of an inner join. */
select * from t left join u on t.x = u.x;
select * from t inner join u on t.x = u.x;
select * from t natural join u;
/* A top-level UNION ALL and a nested set operation. */
select x from t union all select z from u;
select * from (select x from t except select z from u) as v;
/* CASE, negation, powers and products. */
select case when x > 15 then 'big' else 'small' end as c, -x, x**2*3, (x+1)*2, x*(id+1) from t;
/* Subqueries: EXISTS and IN with correlation. */
select x from t where exists (select * from u where u.x = t.x) and id in (select z from u);
/* Missing values, special missing values and character functions. */
select ., .a, ._, .z, upcase(s), substr(s, 1, 2), coalesce(x, 0), put(x, 8.2) from t;
/* Data-changing statements. */
insert into u values (3, 4) values (5, 6);
insert into u (x) select id from t where id > 1;
delete from u where x > 2;
