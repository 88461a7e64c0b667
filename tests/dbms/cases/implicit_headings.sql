/* The columns of a part the database runs are headed and formatted as the host heads and
   formats them: a summary after the column it summarises, a computed date (COALESCE of
   dates, the column of a USING join of dates) without a format, as the host shows it. A
   summary over an inline view whose GROUP BY names the view's aliased column reads it
   from the database's rows. Every query also runs on native copies of the same rows
   (WORK.NA, WORK.NB): both listings must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ta(k int, x double precision, d date)) by db;
execute (insert into ta values (1, 2.5, '2020-01-01'), (1, 3, '2020-01-01'), (2, 1, null)) by db;
execute (create table tb(k int, x double precision, d date)) by db;
execute (insert into tb values (1, 2, '1960-01-02'), (2, 5, '2020-01-01')) by db;
create table na like dbl.ta;
insert into na select * from dbl.ta;
create table nb like dbl.tb;
insert into nb select * from dbl.tb;
%let SYS_SQL_IP_TRACE=source;

/* Headed x, d, d, (none), a, the counts of distinct dates in d's format as the host shows
   them: k 1 gives 5.5, 1 (02JAN1960), 01JAN2020, 2, 2.75; k 2 gives 1, 0 (01JAN1960), no
   date, 1, 1. */
select k, sum(x), count(distinct d), max(d), count(*), avg(x) as a from dbl.ta group by k order by k;
select k, sum(x), count(distinct d), max(d), count(*), avg(x) as a from na group by k order by k;

/* A computed date is a number: 01JAN2020 is 21915 (k 1 twice, and k 2 from tb). The
   USING column d is 21915 where ta's rows of 01JAN2020 meet tb's (x 5), missing for the
   row of k 2, which meets nothing. */
select a.k, coalesce(a.d, b.d) as e from dbl.ta a, dbl.tb b where a.k = b.k order by a.k, e;
select a.k, coalesce(a.d, b.d) as e from na a, nb b where a.k = b.k order by a.k, e;
select d, a.k, b.x from dbl.ta a left join dbl.tb b using (d) order by a.k, b.x;
select d, a.k, b.x from na a left join nb b using (d) order by a.k, b.x;

/* The smallest x of tb is 2: the rows of k 1 sum to 4, the row of k 2 to 2. */
select v.v1, v.v2 from (select i.k as v1, sum((select min(s.x) from dbl.tb s)) as v2 from dbl.ta i group by i.k) as v order by v.v1;
select v.v1, v.v2 from (select i.k as v1, sum((select min(s.x) from nb s)) as v2 from na i group by i.k) as v order by v.v1;

execute (drop table ta) by db;
execute (drop table tb) by db;
disconnect from db;
