/* Queries on a DBMS library: the parts one database can run go to it as one SELECT and the
   host reads back its rows; what the host alone can do stays with the host. Every query is
   also run on native copies of the same rows (WORK.N1, WORK.N2), and both listings must
   be the same. SYS_SQL_IP_TRACE=SOURCE shows each text that was tried. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t1(k int, s varchar(20))) by db;
execute (insert into t1 values (1, 'a'), (2, 'x'' or 1=1 --'), (3, 'a\'), (null, 'n'), (6, null),
                               (7, 'b'), (8, 'Bee'), (9, 'bee')) by db;
execute (create table t2(k int, v double precision)) by db;
execute (insert into t2 values (1, 1.5), (1, 2.5), (2, null), (3, 1e-20), (null, 4), (null, 6),
                               (7, 3), (7, 5), (10, 8)) by db;
create table n1 like dbl.t1;
insert into n1 select * from dbl.t1;
create table n2 like dbl.t2;
insert into n2 select * from dbl.t2;
%let SYS_SQL_IP_TRACE=note source;

/* Goes whole: a join with a summary, a group per key and the order of the keys. For the
   host a missing key equals a missing key, and sorts first. */
select a.k, sum(b.v) as s from dbl.t1 a, dbl.t2 b where a.k = b.k group by a.k order by a.k;
%put WHOLE: SQLXOBS=&SQLXOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select a.k, sum(b.v) as s from n1 a, n2 b where a.k = b.k group by a.k order by a.k;

/* RANGE is the host's: the summary stays here, the join below it goes. */
select range(v) as r from dbl.t2;
%put RANGE: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select range(v) as r from n2;
select range(b.v) as r from dbl.t1 a, dbl.t2 b where a.k = b.k;
%put PART: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select range(b.v) as r from n1 a, n2 b where a.k = b.k;

/* A join with a native table is not sent: the host joins. */
select a.k, a.s, b.v from dbl.t1 a, n2 b where a.k = b.k order by a.k, b.v;
%put MIXED: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select a.k, a.s, b.v from n1 a, n2 b where a.k = b.k order by a.k, b.v;

/* Values that look like SQL, a backslash, a very small number, reversed bounds, missing
   values in comparisons, NOT IN and LIKE. */
select k, s from dbl.t1 where s = "x' or 1=1 --" or s = 'a\' order by k;
select k, s from n1 where s = "x' or 1=1 --" or s = 'a\' order by k;
select k, v from dbl.t2 where v = 1e-20 or v < 2 order by k, v;
select k, v from n2 where v = 1e-20 or v < 2 order by k, v;
select k, count(*) as c from dbl.t2 where k between 7 and 1 group by k order by k;
select k, count(*) as c from n2 where k between 7 and 1 group by k order by k;
select k, count(*) as c from dbl.t2 where k not in (1, 7) group by k order by k;
select k, count(*) as c from n2 where k not in (1, 7) group by k order by k;
select distinct k from dbl.t1 where s like 'b%' or s not like '%e%';
select distinct k from n1 where s like 'b%' or s not like '%e%';
select k, max(v) as m from dbl.t2 where v ne 3 group by k order by k desc;
select k, max(v) as m from n2 where v ne 3 group by k order by k desc;

/* The host compares characters byte by byte and without their trailing blanks: equality
   and LIKE are written over the trimmed values (over their bytes on MariaDB, whose
   collation ignores case); SQLite's LIKE, which ignores case, and ordering comparisons
   of characters stay with the host. */
select k from dbl.t1 where s = 'bee' or s > 'a' order by k;
select k from n1 where s = 'bee' or s > 'a' order by k;
select distinct k from dbl.t1 where s like 'b%';
select distinct k from n1 where s like 'b%';
select distinct k, v from dbl.t2 where k < 3 and v ne 4;
select distinct k, v from n2 where k < 3 and v ne 4;

/* Character group and sort keys are written over the trimmed values in the database's
   byte order; a database that wants every selected column grouped leaves the grouping
   to the host. */
select s, count(*) as c from dbl.t1 group by s order by s;
select s, count(*) as c from n1 group by s order by s;

/* The ON of a join keeps the host's meaning: a missing key matches a missing key. A
   quotient by zero is missing for the host, and a count over a join is the database's. */
select a.k, b.v from dbl.t1 a left join dbl.t2 b on a.k = b.k order by a.k, b.v;
select a.k, b.v from n1 a left join n2 b on a.k = b.k order by a.k, b.v;
select count(*) as c from dbl.t1 a inner join dbl.t2 b on a.k = b.k;
%put COUNT: SQLXOBS=&SQLXOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select count(*) as c from n1 a inner join n2 b on a.k = b.k;
select k, 10 / (v - 3) as q from dbl.t2 order by k, q;
select k, 10 / (v - 3) as q from n2 order by k, q;
select k, k / (k - 1) as q format=18.12 from dbl.t1 order by k;
select k, k / (k - 1) as q format=18.12 from n1 order by k;

/* A set operation goes whole, its rows ordered as the host gives them. */
select k from dbl.t1 union select k from dbl.t2;
%put UNION: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k from n1 union select k from n2;

/* A part under the host's own steps: the summary of an inline view goes and the host
   joins it with a native table; a summary that is combined again with its rows stays with
   the host (the join below it may go); IN with a subquery of one row is compared with its
   value. */
select x.k, x.c, n1.s from (select k, count(*) as c from dbl.t2 group by k) x, n1 where x.k = n1.k order by x.k;
select x.k, x.c, n1.s from (select k, count(*) as c from n2 group by k) x, n1 where x.k = n1.k order by x.k;
select a.k, mean(b.v) as m, b.v from dbl.t1 a, dbl.t2 b where a.k = b.k group by a.k order by a.k, b.v;
select a.k, mean(b.v) as m, b.v from n1 a, n2 b where a.k = b.k group by a.k order by a.k, b.v;
select x.k, x.c, y.s from (select k, count(*) as c from dbl.t2 group by k) x, (select k, sum(v) as s from dbl.t2 group by k) y
  where x.k = y.k order by x.k;
select x.k, x.c, y.s from (select k, count(*) as c from n2 group by k) x, (select k, sum(v) as s from n2 group by k) y
  where x.k = y.k order by x.k;
select x.k, x.c, y.s from (select k, count(*) as c from dbl.t2 group by k) x, (select k, sum(v) as s from dbl.t2 group by k) y, n1
  where x.k = y.k and y.k = n1.k order by x.k, y.s;
select x.k, x.c, y.s from (select k, count(*) as c from n2 group by k) x, (select k, sum(v) as s from n2 group by k) y, n1
  where x.k = y.k and y.k = n1.k order by x.k, y.s;
select k from dbl.t1 where k in (select max(b.k) from dbl.t1 a, dbl.t2 b where a.k = b.k) order by k;
select k from n1 where k in (select max(b.k) from n1 a, n2 b where a.k = b.k) order by k;

/* A column named by a name literal, a computed column and a summary in the order. */
execute (create table t4("a b;" int, k int)) by db;
execute (insert into t4 values (1, 10), (2, 10), (null, 20)) by db;
select k, sum('a b;'n) as t, 'a b;'n * 2 as d from dbl.t4 group by k, 'a b;'n order by t desc, k;

/* A summary of a computation is written with the computation (never the host's own name
   for it). */
select k, sum(v * 2 - 1) as t, count(v + 1) as c from dbl.t2 group by k;
%put COMPUTED: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, sum(v * 2 - 1) as t, count(v + 1) as c from n2 group by k;

execute (drop table t1) by db;
execute (drop table t2) by db;
execute (drop table t4) by db;
disconnect from db;
