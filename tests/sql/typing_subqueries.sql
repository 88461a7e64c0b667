-- qensql: --no-error-stop --debug 0x80
/* The subquery list: correlated and uncorrelated subqueries at several depths are
   validated; the trees before and after the pass show each SUBC and its correlation
   list (debug bit 0x80). */
create table one (a num, b char(8));
create table two (a num, c num);
create table three (e num, f num);

/* Uncorrelated, in WHERE and in the select list. */
validate select a from one where a in (select c from two);
validate select a, (select max(c) from two) as m from one;
/* = ANY and <> ALL become IN and NOT IN; > ANY stays a comparison. */
validate select a from one where a = any (select c from two);
validate select a from one where a <> all (select c from two);
validate select a from one where a > any (select c from two);
/* Correlated one level out, the same column twice. */
validate select a from one where exists (select * from two where two.c = one.a and two.a > one.a);
/* Two levels out: the innermost query names a column of the outermost. */
validate select a from one
  where exists (select * from two where exists (select * from three where three.e = one.a));
/* The middle query owns the column the innermost names. */
validate select a from one
  where exists (select * from two where exists (select * from three where three.f = two.c));
/* Correlated in a condition that is not a plain conjunct of WHERE. */
validate select a from one where a = 1 or exists (select * from two where two.c = one.a);
