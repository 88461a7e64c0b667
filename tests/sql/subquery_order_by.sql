-- qensql: --no-error-stop
/* An ORDER BY inside a subquery is ignored (the subquery's rows are a set), not a type
   error: IN and NOT IN over numeric and character columns, EXISTS, a scalar subquery,
   = ANY, and an outer ORDER BY beside an inner one.
   A = (1,'x'), (2,'y'), (3,'z'); B = (2,'y'), (1,'q'), (2,'z').
   Expected: k in (j) = 1 2; not in = 3; c in (d) = 2 3; exists (j = k) = 1 2;
   max(j) = 2 on every row; = any = 1 2; ordered descending outside: 2 1. */
create table a (k num, c char(4));
insert into a values (1,'x') values (2,'y') values (3,'z');
create table b (j num, d char(4));
insert into b values (2,'y') values (1,'q') values (2, 'z');
select k from a where k in (select j from b order by j);
select k from a where k not in (select j from b order by j desc);
select k from a where c in (select d from b order by d);
select k from a where exists (select * from b where b.j = a.k order by d);
select k, (select max(j) from b order by 1) as m from a;
select k from a where k = any (select j from b order by j);
select k from a where k in (select j from b order by j) order by k desc;
