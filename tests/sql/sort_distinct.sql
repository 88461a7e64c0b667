-- qensql: --no-error-stop
/* DISTINCT through the distinct operator: one and several columns, missing values, rows
   equal in one column but not in another, DISTINCT with ORDER BY, DISTINCT over an
   empty input and over a WHERE, an inline view, and INSERT of DISTINCT rows. */
create table v (k char(4), n num, m num);
insert into v
  values ('b', 2, 1) values ('a', 1, 1) values ('b', 2, 2) values ('a', 1, 1)
  values ('c', ., 1) values ('a', 3, 1) values ('c', ., 2) values ('b', 2, 1);
select distinct k from v;
select distinct n from v;
select distinct k, n from v;
select distinct k, n, m from v;
select distinct k, n from v order by n desc, k;
select distinct m from v order by m desc;
select distinct k from v where n > 5;
select distinct k from v where m = 2;
select k from (select distinct k, n from v) order by k desc;
create table w (k char(4), n num);
insert into w select k, n from (select distinct k, n from v);
%put sqlobs=&sqlobs;
select * from w;
