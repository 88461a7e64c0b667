/* The row count of a table of a DBMS library is counted in its database only when a
   statement asks for it: a query the database runs whole never counts, and until a count
   is made the dictionary shows the table's NOBS as missing. A count asked for later (by
   DESCRIBE TABLE, by the host's plan of a query it runs itself) is the database's at that
   time, rows inserted through the library included. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table cnt1(k int, s varchar(4))) by db;
execute (insert into cnt1 values (1, 'a'), (2, 'b'), (3, null), (null, 'd')) by db;
%let SYS_SQL_IP_TRACE=note;

/* Goes whole: nothing is counted. */
select k from dbl.cnt1 where k > 1 order by k;
select memname, nobs from dictionary.tables where libname = 'DBL' and memname = 'CNT1';

/* RANGE stays with the host, which reads the table: its count is known then, four rows
   (k holds 1, 2, 3 and a missing value: the range is 2). */
select range(k) as r from dbl.cnt1;
select memname, nobs from dictionary.tables where libname = 'DBL' and memname = 'CNT1';

/* Rows inserted through the library count: six, as COUNT(*) in the database says. */
insert into dbl.cnt1 values (7, 'g') values (8, 'h');
describe table dbl.cnt1;
select memname, nobs from dictionary.tables where libname = 'DBL' and memname = 'CNT1';
select count(*) as n from dbl.cnt1;

execute (drop table cnt1) by db;
disconnect from db;
