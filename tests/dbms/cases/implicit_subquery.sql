/* Subqueries in the text of a query sent to the database. For the host a missing value is
   a value: it equals a missing value (so `k in (select ...)` is true for a missing k when
   the subquery gives a missing value, and NOT IN is never unknown), character values are
   compared without trailing blanks and byte by byte. IN is written as an EXISTS holding the
   host's equality; a subquery used as a value must be a summary without groups; what has
   no faithful text stays with the host, with the reason under SOURCE. Every query is also
   run on native copies of the same rows, and both listings must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t1(k int, s varchar(20))) by db;
execute (insert into t1 values (1, 'a'), (2, 'x'' or 1=1 --'), (3, 'a\'), (null, 'n'), (6, null),
                               (7, 'b'), (8, 'Bee'), (9, 'bee')) by db;
execute (create table t2(k int, v double precision)) by db;
execute (insert into t2 values (1, 1.5), (1, 2.5), (2, null), (3, 1e-20), (null, 4), (null, 6),
                               (7, 3), (7, 5), (10, 8)) by db;
execute (create table t3(s varchar(10), w int)) by db;
execute (insert into t3 values ('a ', 1), ('BEE', 2), (null, 3), ('b', 4)) by db;
create table n1 like dbl.t1;
insert into n1 select * from dbl.t1;
create table n2 like dbl.t2;
insert into n2 select * from dbl.t2;
create table n3 like dbl.t3;
insert into n3 select * from dbl.t3;
%let SYS_SQL_IP_TRACE=note source;

/* IN and NOT IN: the missing k of T1 matches the missing k of T2; NOT IN under a subquery
   holding a missing value still keeps the rows that match nothing. */
select k, s from dbl.t1 where k in (select k from dbl.t2) order by k;
%put IN: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k, s from n1 where k in (select k from n2) order by k;
select k, s from dbl.t1 where k not in (select k from dbl.t2 where v > 2) order by k;
select k, s from n1 where k not in (select k from n2 where v > 2) order by k;
select k, s from dbl.t1 where k not in (select k from dbl.t2) or s = 'b' order by k;
select k, s from n1 where k not in (select k from n2) or s = 'b' order by k;
select k, s from dbl.t1 where not (k in (select k from dbl.t2 where v ne 4)) or k = 1 order by k;
select k, s from n1 where not (k in (select k from n2 where v ne 4)) or k = 1 order by k;
select k from dbl.t1 where k not in (select k from dbl.t2 where v > 100) order by k;
select k from n1 where k not in (select k from n2 where v > 100) order by k;
select distinct k from dbl.t1 where k in (select distinct k from dbl.t2 where v < 4) order by k;
select distinct k from n1 where k in (select distinct k from n2 where v < 4) order by k;

/* A computed item is compared in the subquery's WHERE: a missing k + 1 matches the
   missing k of T1. */
select k from dbl.t1 where k in (select k + 1 from dbl.t2) order by k;
select k from n1 where k in (select k + 1 from n2) order by k;
select k from dbl.t1 where k < any (select k - 5 from dbl.t2) order by k;
select k from n1 where k < any (select k - 5 from n2) order by k;

/* Character values: 'a' matches 'a ', 'bee' does not match 'BEE'. */
select k, s from dbl.t1 where s in (select s from dbl.t3) order by k;
select k, s from n1 where s in (select s from n3) order by k;
select k, s from dbl.t1 where s not in (select s from dbl.t3 where w > 1) order by k;
select k, s from n1 where s not in (select s from n3 where w > 1) order by k;

/* EXISTS and NOT EXISTS, correlated: the subquery's own conditions keep the host's
   meaning whatever NOT stands around them; a subquery inside a subquery reads the
   outermost query. */
select k, s from dbl.t1 a where exists (select * from dbl.t2 b where b.k = a.k and v < 3) order by k;
select k, s from n1 a where exists (select * from n2 b where b.k = a.k and v < 3) order by k;
select k, s from dbl.t1 a where not exists (select * from dbl.t2 b where b.k = a.k) order by k;
select k, s from n1 a where not exists (select * from n2 b where b.k = a.k) order by k;
select k, s from dbl.t1 a where not exists (select * from dbl.t2 b where v < 2) or k = 1 order by k;
select k, s from n1 a where not exists (select * from n2 b where v < 2) or k = 1 order by k;
select k from dbl.t1 a where exists (select * from dbl.t2 b where b.k = a.k and
  exists (select * from dbl.t3 c where c.w = a.k)) order by k;
select k from n1 a where exists (select * from n2 b where b.k = a.k and
  exists (select * from n3 c where c.w = a.k)) order by k;

/* A subquery used as a value: a summary of its whole input, correlated or not, in a
   comparison (a missing value on either side is the host's missing value) and in the
   select list. IN with such a subquery compares with its one value. */
select k, v from dbl.t2 where v > (select avg(v) from dbl.t2) order by k, v;
select k, v from n2 where v > (select avg(v) from n2) order by k, v;
select k, v from dbl.t2 a where v = (select max(v) from dbl.t2 b where b.k = a.k) order by k, v;
select k, v from n2 a where v = (select max(v) from n2 b where b.k = a.k) order by k, v;
select k, (select count(*) from dbl.t2 b where b.k = a.k) as n from dbl.t1 a order by k, n;
select k, (select count(*) from n2 b where b.k = a.k) as n from n1 a order by k, n;
select k from dbl.t1 where k in (select min(k) from dbl.t2 where v > 100) order by k;
select k from n1 where k in (select min(k) from n2 where v > 100) order by k;

/* ANY and ALL: for the host a missing value is smaller than every number, so k > any of a
   set holding a missing value is true for every k that is not missing. ANY is written as
   an EXISTS of the host's comparison, ALL as a NOT EXISTS of the opposite one. */
select k from dbl.t1 where k > any (select k from dbl.t2 where v > 4) order by k;
select k from n1 where k > any (select k from n2 where v > 4) order by k;
select k from dbl.t1 where k < all (select k from dbl.t2 where v > 2 and k > 2) order by k;
select k from n1 where k < all (select k from n2 where v > 2 and k > 2) order by k;
select k from dbl.t1 where k >= all (select k from dbl.t2) order by k;
select k from n1 where k >= all (select k from n2) order by k;
select k from dbl.t1 where k ne all (select k from dbl.t2 where v < 5) order by k;
select k from n1 where k ne all (select k from n2 where v < 5) order by k;
select k from dbl.t1 where not (k <= any (select k from dbl.t2 where v > 4)) or k = 1 order by k;
select k from n1 where not (k <= any (select k from n2 where v > 4)) or k = 1 order by k;
select k from dbl.t1 where k > all (select k from dbl.t2 where v > 100) order by k;
select k from n1 where k > all (select k from n2 where v > 100) order by k;

/* These stay with the host: two tables with one qualifier (the enclosing query's column
   would be read as the subquery's own), a subquery used as a value that may give several
   rows, and a subquery over a native table. */
select k, s from dbl.t1 where k in (select k from dbl.t1 where s = 'a') order by k;
%put SAME QUALIFIER: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, s from n1 where k in (select k from n1 where s = 'a') order by k;
select k from dbl.t1 where k = (select k from dbl.t2 where v = 3) order by k;
select k from n1 where k = (select k from n2 where v = 3) order by k;
select k from dbl.t1 where k in (select k from n2 where v = 8) order by k;
%put NATIVE: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;

execute (drop table t1) by db;
execute (drop table t2) by db;
execute (drop table t3) by db;
disconnect from db;
