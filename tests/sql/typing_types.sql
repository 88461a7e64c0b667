-- qensql: --no-error-stop
/* Expression typing: every statement is only validated. Mixed operand classes, CASE,
   COALESCE, CALCULATED chains, concatenation, date folding and INSERT values. */
create table one (a num, b char(8), d char(3));

/* Valid mixes: a CALCULATED chain, a concatenation, date arithmetic, COALESCE. */
validate select a + 1 as y, calculated y * 2 as z, b || d as w from one;
validate select '01JAN2000'd + 1, '01JAN2000'd - '31DEC1999'd from one;
validate select coalesce(b, d), nullif(a, 1), substr(b, 2, 3) from one;
validate select case when a > 0 then b else d end from one;
validate select put(a, 8.), put(d, $hex.), input(b, 8.), input(b, $hex1.) from one;
/* CASE without ELSE is a note, not an error. */
validate select case when a > 0 then 1 end from one;
/* Type errors, each with its own message. */
validate select 'abc' || 1 from one;
validate select a from one where 'a' = 1;
validate select case when a > 0 then 1 else 'x' end from one;
validate select case a when 'x' then 1 else 2 end from one;
validate select coalesce(a, b) from one;
validate select sum(b) from one;
validate select a from one where b like 1;
validate select a from one where a contains 'x';
validate select put(b, 8.), input(a, 8.) from one;
validate select nosuchfunction(a) from one;
/* CALCULATED names only earlier items, and never a plain rename. */
validate select calculated q + 1 as p, a + 1 as q from one;
validate select a as r, calculated r + 1 as s from one;
/* INTO: more targets than columns, then INTO in a subquery. */
validate select a into :m1, :m2 from one;
validate select a from one where exists (select a into :m3 from one);
/* INSERT values against the target columns. */
insert into one values (1);
insert into one values ('x', 'y', 'z');
insert into one values (1, 'y', 'z', 4);
