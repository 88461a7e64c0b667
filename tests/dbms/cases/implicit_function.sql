-- qensql: --option DBIDIRECTEXEC=yes
/* A function only the database has: POWER is no function of the host, but it is in the
   function map of each database, spelled so. A query that calls it must be run by the
   database; where no part holding it can go there, the statement fails (message 813) and
   the next one runs. Every query that goes is also run on native copies of the same rows
   (WORK.N1, WORK.N2) with the host's own x**y, and both listings must be the same.
   By hand: v**2 for k = 1, 2, 3, 5, 6 is 2.25, missing, 4, 0.25, 9 (and 16 for the missing
   key); the rows over 2 have the keys missing, 1, 3, 6; the join's sums of w**2 are 100,
   900, 2500 for the keys 1, 3, 5; the DELETE takes the rows whose w**2 (2500, 4900) is
   over 2000, and keeps the keys 1 and 3. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table f1(k int, v double precision)) by db;
execute (insert into f1 values (1, 1.5), (2, null), (3, -2), (null, 4), (5, 0.5), (6, 3)) by db;
execute (create table f2(k int, w double precision)) by db;
execute (insert into f2 values (1, 10), (3, 30), (5, 50), (7, 70)) by db;
create table n1 like dbl.f1;
insert into n1 select * from dbl.f1;
create table n2 like dbl.f2;
insert into n2 select * from dbl.f2;
%let SYS_SQL_IP_TRACE=note source;

/* The whole query goes: in the select list, in a condition, in a join's summary. */
select k, POWER(v, 2) as p from dbl.f1 where k is not null order by k;
%put WHOLE: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, v**2 as p from n1 where k is not null order by k;
select k from dbl.f1 where POWER(v, 2) > 2 order by k;
%put WHERE: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k from n1 where v**2 > 2 order by k;
select a.k, sum(POWER(b.w, 2)) as s from dbl.f1 a, dbl.f2 b where a.k = b.k group by a.k order by a.k;
%put JOIN: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select a.k, sum(b.w**2) as s from n1 a, n2 b where a.k = b.k group by a.k order by a.k;

/* It cannot go: joined with a native table, or under RANGE, which the host alone has. */
select a.k, POWER(a.v, 2) as p from dbl.f1 a, n2 b where a.k = b.k;
%put MIXED: SQLRC=&SQLRC;
select range(POWER(v, 2)) as r from dbl.f1;
%put RANGE: SQLRC=&SQLRC;
/* The next statement runs. */
select count(*) as c from dbl.f1;
%put NEXT: SQLRC=&SQLRC;

/* Function names are read in upper case: spelled in lower case it is the same function. */
select k, power(v, 2) as p from dbl.f1 where k = 3;
%put CASE: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select k, v**2 as p from n1 where k = 3;
/* An unnamed column keeps the host's heading, not the database's name for it. */
select k, POWER(v, 2) from dbl.f1 where k < 3 order by k;
select k, v**2 from n1 where k < 3 order by k;

/* Whole statements: a DELETE goes whole; an UPDATE, whose text is never written, would
   be done by the host row by row, so it fails and changes nothing. */
delete from dbl.f2 where POWER(w, 2) > 2000;
%put DELETE: SQLRC=&SQLRC SQLOBS=&SQLOBS;
delete from n2 where w**2 > 2000;
update dbl.f2 set w = POWER(w, 2) where k = 1;
%put UPDATE: SQLRC=&SQLRC;
select k, w from dbl.f2 order by k;
select k, w from n2 order by k;
/* An unknown function in a native query stays an unknown function. */
select k, POWER(v, 2) as p from n1;
%put NATIVE: SQLRC=&SQLRC;
select k, nosuchfunction(v) as p from dbl.f1;
%put UNKNOWN: SQLRC=&SQLRC;
