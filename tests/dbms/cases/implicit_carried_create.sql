-- qensql: --option DBIDIRECTEXEC=yes
/* CREATE TABLE AS of a query over a derived table whose query only filters, made by
   the database under DBIDIRECTEXEC: the scan of the derived table's table is the
   query's own, and a column carried up under another name keeps that name in the new
   table (before, the writer went on nesting the scan without end and the program
   stopped). Each new table is read back by its column names beside the same query on
   a native copy; the rows are those sqlite3 gives for the same data. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ccb(k int, v int)) by db;
execute (insert into ccb values (1, 10), (2, 20), (2, 30), (4, 40), (7, 70), (8, null)) by db;
create table nb like dbl.ccb;
insert into nb select * from dbl.ccb;
%let SYS_SQL_IP_TRACE=note source;

/* v over 10 under the name w: 20, 30, 40, 70. */
create table dbl.cc1 as select x.v as w from (select v from dbl.ccb where v > 10) as x;
select w from dbl.cc1 order by w;
select x.v as w from (select v from nb where v > 10) as x order by w;

/* Two columns renamed, the key and the value swapped: 2 20, 2 30, 4 40, 7 70. */
create table dbl.cc2 as select x.k as v, x.v as k from (select k, v from dbl.ccb where v > 10) as x;
select v, k from dbl.cc2 order by v, k;
select x.k as v, x.v as k from (select k, v from nb where v > 10) as x order by v, k;
disconnect from db;
