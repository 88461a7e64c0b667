-- qensql: --no-error-stop
/* Inline views whose columns are misused: a column the view does not deliver, named
   plainly and through the alias; column names written after the alias that do not match
   the select list; a column name the view has twice; and a name both the view and a
   table deliver. */
create table one (a num, b char(8));
create table two (a num, c num);
insert into one values (1, 'bolt') values (2, 'nut');
/* The view renames a to x: neither a nor zz is a column of the view. */
select a from (select a as x from one);
select zz from (select a, b from one);
select v.zz from (select a, b from one) as v;
select v.a from (select a, b from one) as v (x, y);
/* More written names than items: the surplus is dropped; fewer: the rest keep theirs. */
select * from (select a, b from one) as v (x, y, z);
select * from (select a, b from one) as v (x);
/* Two items named alike: the first is used. */
select b from (select a as b, b from one);
/* A name that both the view and a table deliver is ambiguous. */
validate select a from (select a from one) as v, two;
