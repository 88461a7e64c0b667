-- qensql: --no-error-stop
/* Name resolution: every statement is only validated. Unknown and ambiguous names,
   qualifiers that name no table, correlated references and stars. */
create table one (a num, b char(8));
create table two (a num, c num);

/* Ambiguous column across two tables, then the same column qualified. */
validate select a from one, two;
validate select one.a, two.a from one, two;
/* A column no table has; a qualifier no table has; a column the named table lacks. */
validate select zz from one;
validate select x.a from one;
validate select one.zz from one;
/* The member name of an aliased table still qualifies; so does the alias. */
validate select one.a, o.b from one as o;
/* Correlated references to the outer query, in WHERE and in the select list. */
validate select a from one where exists (select * from two where two.c = one.a);
validate select a, (select max(c) from two where two.c = one.a) from one;
validate select a from one where a in (select c from two where c = zz);
/* Stars: over a join, qualified, inside COUNT, and where no star may stand. */
validate select * from one, two;
validate select o.*, t.c from one o, two t;
validate select q.* from one;
validate select count(*) from one;
validate select a from one where one.* = 1;
/* ORDER BY a select alias. */
validate select a as k from one order by k;
/* GROUP BY a select alias; ORDER BY a name that is both an alias and a column. */
validate select a as k, count(*) as n from one group by k;
validate select a as b, b as a from one order by a;
/* A subquery in the select list sees every enclosing FROM clause. */
validate select (select count(*) from two where two.c = one.a and two.a = one.a) from one;
