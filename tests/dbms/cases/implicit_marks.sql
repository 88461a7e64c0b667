/* References the text writes by what they stand for: an ORDER BY that names a computed
   select item is written as its computation, and one that names a column carried up
   from a derived table as that table's column; a computed item keeps its name in the
   select list. A derived table whose DISTINCT part went to the database is still
   ordered by its select item afterwards.
   Every query also runs on native copies of the same rows (WORK.N1, WORK.N2); both
   listings must be the same, and the rows are those sqlite3 gives for the same data.
   SYS_SQL_IP_TRACE=SOURCE shows each text that was tried. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table m1(k int, a int, b int)) by db;
execute (insert into m1 values (1, 1, 2), (2, 2, 1), (3, 5, 0), (4, null, 3), (5, 0, 3), (6, 4, 4)) by db;
execute (create table m2(k int, v int)) by db;
execute (insert into m2 values (1, 10), (2, 20), (2, 30), (4, 40), (7, 70)) by db;
create table n1 like dbl.m1;
insert into n1 select * from dbl.m1;
create table n2 like dbl.m2;
insert into n2 select * from dbl.m2;
%let SYS_SQL_IP_TRACE=note source;

/* The group of a computed item: a+b is 3 for keys 1, 2, 5, 5 for key 3, missing for
   key 4 and 8 for key 6. */
select a+b as s, count(*) as n from dbl.m1 group by s order by s;
%put GROUP: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select a+b as s, count(*) as n from n1 group by s order by s;

/* A computed item named as a column of the table: GROUP BY k names the column, each key
   its own group, and the summary is combined with its rows again, which stays with the
   host (a+b by key: 3, 3, 5, missing, 3, 8; each counted once). */
select a+b as k, count(*) as n from dbl.m1 group by k order by k;
select a+b as k, count(*) as n from n1 group by k order by k;

/* A summary of a derived table's column under its alias: the distinct values of v
   (10, 20, 30, 40, 70) counted and added (170); then those values ordered by the name
   of their select item, and the sums per key of m2 (1 10, 2 50, 4 40, 7 70) ordered by
   the carried-up key. */
select count(*) as c, sum(x.v) as t from (select distinct v from dbl.m2) as x;
select count(*) as c, sum(x.v) as t from (select distinct v from n2) as x;
select x.v as w from (select distinct v from dbl.m2) as x order by w;
select x.v as w from (select distinct v from n2) as x order by w;
select y.k as kk, y.t from (select k, sum(v) as t from dbl.m2 group by k) as y order by kk;
select y.k as kk, y.t from (select k, sum(v) as t from n2 group by k) as y order by kk;
disconnect from db;
