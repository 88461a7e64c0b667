/* Columns carried up from a derived table whose query only filters: the planner folds
   the derived table's WHERE into the scan of its table, and the query reads the table
   itself. Every column the outer query names (in its select list, WHERE, GROUP BY and
   ORDER BY, under the derived table's names or its own aliases) is written as the
   table's column, and the query goes to the database whole.
   Every query also runs on native copies of the same rows (WORK.N1, WORK.N2, WORK.N3);
   both listings must be the same, and the rows are those sqlite3 gives for the same data
   (missing values first in every order, as the host sorts them).
   SYS_SQL_IP_TRACE=SOURCE shows each text that was tried. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table cu1(k int, a int, b int)) by db;
execute (insert into cu1 values (1, 1, 2), (2, 2, 1), (3, 5, 0), (4, null, 3), (5, 0, 3), (6, 4, 4)) by db;
execute (create table cu2(k int, v int)) by db;
execute (insert into cu2 values (1, 10), (2, 20), (2, 30), (4, 40), (7, 70), (8, null)) by db;
execute (create table cu3(k int, c varchar(6))) by db;
execute (insert into cu3 values (1, 'b'), (2, 'a  '), (3, null), (4, 'B'), (5, 'ab')) by db;
create table n1 like dbl.cu1;
insert into n1 select * from dbl.cu1;
create table n2 like dbl.cu2;
insert into n2 select * from dbl.cu2;
create table n3 like dbl.cu3;
insert into n3 select * from dbl.cu3;
%let SYS_SQL_IP_TRACE=note source;

/* Ordered by the alias of a carried-up column: v over 10 is 20, 30, 40, 70. */
select x.v as w from (select v from dbl.cu2 where v > 10) as x order by w;
%put SORT: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select x.v as w from (select v from n2 where v > 10) as x order by w;

/* The outer WHERE joins the derived table's: 40, 30, 20 (70 is not under 50). */
select x.v as w, x.k from (select k, v from dbl.cu2 where v > 10) as x where x.v < 50 order by w desc;
select x.v as w, x.k from (select k, v from n2 where v > 10) as x where x.v < 50 order by w desc;

/* The derived table's names swapped by the outer aliases: v names the key and k the
   value, so the rows over 10 come ordered by key: 2 20, 2 30, 4 40, 7 70. */
select x.k as v, x.v as k from (select k, v from dbl.cu2 where v > 10) as x order by v, k;
select x.k as v, x.v as k from (select k, v from n2 where v > 10) as x order by v, k;

/* A derived table of a derived table, each with a WHERE: 20, 30, 40. */
select y.w from (select x.v as w from (select v from dbl.cu2 where v > 10) as x where x.v < 60) as y order by y.w;
select y.w from (select x.v as w from (select v from n2 where v > 10) as x where x.v < 60) as y order by y.w;

/* DISTINCT keys of the rows over 10: 2, 4, 7. */
select distinct x.k as kk from (select k, v from dbl.cu2 where v > 10) as x order by kk;
select distinct x.k as kk from (select k, v from n2 where v > 10) as x order by kk;

/* Groups of a computed item of the carried-up key: k * 10 over the rows over 10
   (keys 2, 2, 4, 7) is 20 twice, 40 and 70. */
select x.k * 10 as w, count(*) as n from (select k, v from dbl.cu2 where v > 10) as x group by w order by w;
select x.k * 10 as w, count(*) as n from (select k, v from n2 where v > 10) as x group by w order by w;

/* Groups with a HAVING: of the rows over 5 only key 2 has two (20, 30). */
select x.k, count(*) as n from (select k, v from dbl.cu2 where v > 5) as x group by x.k having count(*) > 1;
select x.k, count(*) as n from (select k, v from n2 where v > 5) as x group by x.k having count(*) > 1;

/* Groups by the carried-up key and by its alias: 2 50 2, 4 40 1, 7 70 1. */
select x.k, sum(x.v) as s from (select k, v from dbl.cu2 where v > 10) as x group by x.k order by x.k;
select x.k, sum(x.v) as s from (select k, v from n2 where v > 10) as x group by x.k order by x.k;
select x.k as kk, count(*) as n from (select k, v from dbl.cu2 where v > 10) as x group by kk;
%put GROUP: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select x.k as kk, count(*) as n from (select k, v from n2 where v > 10) as x group by kk;

/* A summary of a derived table over a join that filters: the groups are those of the
   joined rows under the derived table's WHERE, read from the tables themselves. The
   rows with v over 10 that join are keys 2 (20, 30) and 4 (40): 2 50 2, 4 40 1; all the
   joined rows are keys 1, 2, 2, 4 with v 10, 20, 30, 40: 4 rows, at most 40. */
select x.k, sum(x.v) as s, count(*) as n from (select a.k, b.v from dbl.cu1 a, dbl.cu2 b where a.k = b.k and b.v > 10) as x
  group by x.k order by x.k;
select x.k, sum(x.v) as s, count(*) as n from (select a.k, b.v from n1 a, n2 b where a.k = b.k and b.v > 10) as x
  group by x.k order by x.k;
select count(*) as n, max(x.v) as mx from (select a.k, b.v from dbl.cu1 a, dbl.cu2 b where a.k = b.k) as x;
%put JOINED: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select count(*) as n, max(x.v) as mx from (select a.k, b.v from n1 a, n2 b where a.k = b.k) as x;

/* A summary of a derived table that is an outer join: every key of cu1 once, key 2
   twice (two rows of cu2 match it): 1 1, 2 2, 3 1, 4 1, 5 1, 6 1. */
select x.k, count(*) as n from (select a.k from dbl.cu1 a left join dbl.cu2 b on a.k = b.k) as x group by x.k;
select x.k, count(*) as n from (select a.k from n1 a left join n2 b on a.k = b.k) as x group by x.k;

/* A missing value sorts first: keys over 1 give a = 2, 5, missing, 0, 4, ordered
   missing, 0, 2, 4, 5. */
select x.a as aa, x.k from (select k, a from dbl.cu1 where k > 1) as x order by aa;
select x.a as aa, x.k from (select k, a from n1 where k > 1) as x order by aa;

/* Character values ordered as the host orders them, by their bytes without trailing
   blanks, a missing value first: missing (3), 'B' (4), 'a' (2), 'ab' (5), 'b' (1). */
select x.c as cc, x.k from (select k, c from dbl.cu3 where k > 0) as x order by cc, x.k;
select x.c as cc, x.k from (select k, c from n3 where k > 0) as x order by cc, x.k;

/* No row passes: an empty result. */
select x.v as w from (select v from dbl.cu2 where v > 1000) as x order by w;
%put EMPTY: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select x.v as w from (select v from n2 where v > 1000) as x order by w;
disconnect from db;
