-- qensql: --no-error-stop --debug 0x4000
/* Inline views joined to tables and to each other (debug bit 0x4000 prints the plan):
   the view's filter joins the table's scan, the view's columns are reached through its
   alias, and a calculated column of the view takes part in the join condition; a star
   over two views gives the columns of both. A join written alone in parentheses is an
   inline view of all its columns. */
create table one (a num, b char(8));
create table two (a num, c num);
insert into one values (1, 'bolt') values (2, 'nut') values (3, 'washer');
insert into two values (1, 10) values (3, 30) values (4, 40);
select v.x, v.b, two.c from (select a as x, b from one where a > 1) as v, two where v.x = two.a;
select two.c, v.b from two, (select a, b from one) as v where two.a = v.a and two.c > 10;
select v.b, w.c from (select a + 1 as k, b from one) as v inner join (select a, c from two) as w
  on v.k = w.a;
select * from (select a, b from one) as v, (select a, c from two) as w where v.a = w.a;
select * from (one as o inner join two as t on o.a = t.a);
