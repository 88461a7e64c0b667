-- qensql: --no-error-stop
/* EXISTS, NOT EXISTS, IN, NOT IN, ANY and ALL where the subquery's answer must be kept
   or recomputed across outer rows: an uncorrelated EXISTS holds for every outer row (in
   a query and in a DELETE), and a correlated one whose outer value repeats from the
   previous row keeps its answer for the repeated row. Table aliases on both levels.
   Missing values are values here: they compare as the smallest value and equal to
   themselves, so a missing k is IN a subquery that delivers a missing j.
   Expected rows (outer k = 1 1 2 2 5 . 1, inner j = 1 2 2 .; B holds one row):
   exists (select * from b)                 all seven     not exists: none
   exists (... y.j = x.k)                   1 1 2 2 . 1   not exists: 5
   k in (select j from d)                   1 1 2 2 . 1   not in: 5
   k not in (select j from d where j > 0)   5 .
   k = any / > all / >= all (non-missing)   1 1 2 2 . 1 / 5 / 2 2 5
   k <> all (select j from d)               5
   k in (select j from d where j = c.k + 1) .   (. + 1 is missing, equal to the missing j)
   count(*) where d.j = c.k                 1 1 2 2 0 1 1
   over an empty subquery: in none, not in all, > all all, < any none
   After the uncorrelated DELETE empties C, C = 1 1 2 2 5 1 again: the correlated DELETE
   removes the five rows whose k is in D (k repeats from row to row), leaving 5; with
   1 1 7 added, NOT EXISTS deletes 5 and 7; an UPDATE by EXISTS then sets 10 10. */
create table b (j num);
insert into b values (10);
create table c (k num);
insert into c values (1) values (1) values (2) values (2) values (5) values (.) values (1);
create table d (j num);
insert into d values (1) values (2) values (2) values (.);
select k from c where exists (select * from b);
select k from c where not exists (select * from b);
select k from c x where exists (select * from d y where y.j = x.k);
select k from c x where not exists (select * from d y where y.j = x.k);
select k from c where k in (select j from d);
select k from c where k not in (select j from d);
select k from c where k not in (select j from d where j > 0);
select k from c where k = any (select j from d);
select k from c where k > all (select j from d);
select k from c where k >= all (select j from d where j is not missing);
select k from c where k <> all (select j from d);
select k from c where k in (select j from d where j = c.k + 1);
select k, (select count(*) from d where d.j = c.k) as n from c;
select k from c where k in (select j from d where j > 9);
select k from c where k not in (select j from d where j > 9);
select k from c where k > all (select j from d where j > 9);
select k from c where k < any (select j from d where j > 9);
delete from c where exists (select * from b);
select count(*) as left from c;
insert into c values (1) values (1) values (2) values (2) values (5) values (1);
delete from c where exists (select * from d where d.j = c.k);
select * from c;
insert into c values (1) values (1) values (7);
delete from c where not exists (select * from d where d.j = c.k);
update c set k = k * 10 where exists (select * from d where d.j = c.k);
select * from c;
/* A value longer than the subquery's column can equal nothing, and answers at once; the
   outer row after it, with the same correlation value, still runs the subquery for that
   value: (2, m) is not in the empty answer for k = 2. */
create table ci1 (k num, c1 char(4));
insert into ci1 values (3, 'a'), (2, 'abc'), (2, 'm');
create table ci2 (x1 num, c1 char(4));
insert into ci2 values (3, 'm');
select o.k, o.c1 from ci1 o where o.c1 in (select 'm' from ci2 s where s.x1 = o.k);
select o.k, o.c1 from ci1 o where o.c1 not in (select 'm' from ci2 s where s.x1 = o.k);
