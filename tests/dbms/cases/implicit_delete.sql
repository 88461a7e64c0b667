-- qensql: --option DBIDIRECTEXEC=yes
/* DELETE on a DBMS library goes whole to the database when every condition can be written
   in its dialect, and otherwise the host deletes row by row. Each DELETE is also run on a
   native copy of the same rows (WORK.N), and both tables are listed after it: the rows
   left must be the same. SYS_SQL_IP_TRACE=SOURCE shows each text that went. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t2(k int, v double precision, s varchar(20))) by db;
execute (insert into t2 values (1, 1.5, 'a'), (2, null, 'x'' or 1=1 --'), (3, 1e-20, 'a\'),
                               (null, 4, 'n'), (6, 2.5, null), (12, 4, null), (7, 3, 'b'), (8, 9, 'zz'),
                               (9, 5, 'Bee'), (10, 6, 'c'), (11, 7, 'd'),
                               (null, null, 'e'), (5, 5, 'f')) by db;
create table n like dbl.t2;
insert into n select * from dbl.t2;
%let SYS_SQL_IP_TRACE=source;

/* Goes whole: the count is the database's. */
delete from dbl.t2 where k > 10;
%put WHOLE: SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
delete from n where k > 10;
/* For the host a missing value equals a missing value. */
delete from dbl.t2 where k = v;
delete from n where k = v;
/* A missing value is in no list: NOT IN keeps none of it, where the database's NULL would. */
delete from dbl.t2 where k not in (1, 2, 3, 6, 7, 8, 9, 10) and s not like 'q%';
delete from n where k not in (1, 2, 3, 6, 7, 8, 9, 10) and s not like 'q%';
/* A missing value is smaller than every number. */
delete from dbl.t2 where k < 2;
delete from n where k < 2;
/* Values that look like SQL, a backslash, a very small number, reversed bounds. */
delete from dbl.t2 where s = "x' or 1=1 --";
delete from n where s = "x' or 1=1 --";
delete from dbl.t2 where s = 'a\' and v = 1e-20;
delete from n where s = 'a\' and v = 1e-20;
delete from dbl.t2 where k between 7 and 6 and not (v > 2.9);
delete from n where k between 7 and 6 and not (v > 2.9);
select * from connection to db (select k, v, s from t2 order by k);
select k, v, s from n order by k;

/* A function the database does not have: refused as a whole, done row by row. */
%let SYS_SQL_IP_TRACE=note;
delete from dbl.t2 where compress(s) = 'Bee';
%put ROWS: SQLOBS=&SQLOBS;
delete from n where compress(s) = 'Bee';
/* A DELETE reading a table of another library stays with the host. */
delete from dbl.t2 where k in (select k from n where k = 10);
delete from n where k = 10;
select * from connection to db (select k, v, s from t2 order by k);
select k, v, s from n order by k;

execute (drop table t2) by db;
disconnect from db;
