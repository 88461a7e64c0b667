/* Numbers the database computes for rows read back come back exactly: SQLite describes a
   computed column as text of 15 digits, so there such a number is written as text of 17
   digits (a missing value staying NULL) and read as a number. The sum 9007199254740990 + 1
   is 9007199254740991 and 0.1 + 0.2 is not 0.3; the differences computed by the host from
   the rows read back show every digit. A computed date stays with the host on SQLite.
   Every query is also run on native copies of the same rows, and both listings must be
   the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t5(k int, v double precision, i bigint)) by db;
execute (insert into t5 values (1, 9007199254740990, 4611686018427387), (1, 1, 1), (2, 0.1, 5), (2, 0.2, 6),
                               (3, null, null), (null, 1e-20, 7), (4, 123456789.123456789, 8)) by db;
execute (create table t6(k int, d date)) by db;
execute (insert into t6 values (1, '2020-02-29'), (1, '2021-01-01'), (2, null)) by db;
create table n5 like dbl.t5;
insert into n5 select * from dbl.t5;
create table n6 like dbl.t6;
insert into n6 select * from dbl.t6;
%let SYS_SQL_IP_TRACE=note source;

select k, sum(v) as s format=best32., avg(v) as a format=best32., count(*) as c, sum(i) as si format=best32.
  from dbl.t5 group by k order by k;
%put SUMS: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k, sum(v) as s format=best32., avg(v) as a format=best32., count(*) as c, sum(i) as si format=best32.
  from n5 group by k order by k;
/* A summary without a name keeps the host's heading (none), not the database's name for it. */
select sum(v) format=best32., k from dbl.t5 group by k order by k;
select sum(v) format=best32., k from n5 group by k order by k;
select k, s - 9007199254740990 as d1, (s - 0.3) * 1e17 as d2 from (select k, sum(v) as s from dbl.t5 group by k) x order by k;
select k, s - 9007199254740990 as d1, (s - 0.3) * 1e17 as d2 from (select k, sum(v) as s from n5 group by k) x order by k;
select a.k, a.v * 3 as w format=best32., b.i / 3 as q format=best32. from dbl.t5 a, dbl.t5 b where a.k = b.k and a.i = b.i order by a.k, w;
select a.k, a.v * 3 as w format=best32., b.i / 3 as q format=best32. from n5 a, n5 b where a.k = b.k and a.i = b.i order by a.k, w;
select k, max(d) as m format=date9., count(d) as c from dbl.t6 group by k order by k;
%put DATES: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, max(d) as m format=date9., count(d) as c from n6 group by k order by k;
/* A join on a date key (missing dates matching each other) and on a number key. */
select a.k as ak, b.k as bk from dbl.t6 a, dbl.t6 b where a.d = b.d order by ak, bk;
select a.k as ak, b.k as bk from n6 a, n6 b where a.d = b.d order by ak, bk;
select a.k, count(*) as c from dbl.t6 a, dbl.t5 b where a.k = b.k group by a.k order by a.k;
select a.k, count(*) as c from n6 a, n5 b where a.k = b.k group by a.k order by a.k;

/* Comparisons of computed numbers: a missing value goes through the arithmetic, and two
   missing results are equal for the host (the rows with a missing a match the row whose
   b is missing), a missing result smaller than every number. */
execute (create table f1(a int, b int)) by db;
execute (insert into f1 values (1, 1), (null, null), (2, 3), (null, 4)) by db;
create table nf1 like dbl.f1;
insert into nf1 select * from dbl.f1;
select x.a, x.b from dbl.f1 x, dbl.f1 y where x.a + 1 = y.b + 1 order by x.a, x.b;
select x.a, x.b from nf1 x, nf1 y where x.a + 1 = y.b + 1 order by x.a, x.b;
select a, b from dbl.f1 where a * 2 < b * 2 order by a, b;
select a, b from nf1 where a * 2 < b * 2 order by a, b;
/* Unequal keys and a negated equality: a missing value equals only a missing value. */
select x.a, y.b from dbl.f1 x, dbl.f1 y where x.a ne y.b and not (x.b = y.a) order by x.a, y.b;
select x.a, y.b from nf1 x, nf1 y where x.a ne y.b and not (x.b = y.a) order by x.a, y.b;
execute (drop table f1) by db;

execute (drop table t5) by db;
execute (drop table t6) by db;
disconnect from db;
