-- qensql: --option DBIDIRECTEXEC=yes
/* CREATE TABLE AS under DBIDIRECTEXEC: when the new table and every table the query reads
   are in one DBMS library, the database makes the table from its own text; otherwise the
   statement takes its normal road. Each table the database makes is listed beside a native
   copy made by the host from the same query: the rows must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t1(k int, v double precision, s varchar(20))) by db;
execute (insert into t1 values (1, 1.5, 'a'), (2, null, 'x'' or 1=1 --'), (3, 1e-20, 'a\'),
                               (null, 4, 'n'), (6, 2.5, null), (7, 3, 'b')) by db;
%let SYS_SQL_IP_TRACE=source;

/* Goes whole (SQLite takes the query without parentheses). */
create table dbl.t3 as select k, v, s from dbl.t1 where k > 1 and s ne "x' or 1=1 --";
%put CREATE: SQLRC=&SQLRC SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
create table n as select k, v, s from dbl.t1 where k > 1 and s ne "x' or 1=1 --";
select * from connection to db (select k, v, s from t3 order by k);
select k, v, s from n order by k;

/* A computed column goes with its computation and its name; one without a name is named
   by the host, so that query is not handed over and the library refuses the table. */
create table dbl.t5 as select k, abs(v) * 2 as w from dbl.t1 where k > 0;
create table n5 as select k, abs(v) * 2 as w from dbl.t1 where k > 0;
select * from connection to db (select k, w from t5 order by k);
select k, w from n5 order by k;
create table dbl.t7 as select v * 2 from dbl.t1;

/* For the host a missing value is smaller than every number; the database's NULL is not,
   so the text keeps the missing values with a guard. */
create table dbl.t6 as select k from dbl.t1 where k < 7;
create table n6 as select k from dbl.t1 where k < 7;
select * from connection to db (select k from t6 order by coalesce(k, -1));
select k from n6 order by k;

/* A set operation of numbers is made by the database; one of character values is not
   (the database would keep 'a' and 'a ' apart, where the host's table has one row), and
   the library refuses the table. */
execute (create table t8(k int, s varchar(8))) by db;
execute (insert into t8 values (1, 'a '), (9, 'b'), (null, 'n')) by db;
create table dbl.t9 as select k from dbl.t1 union select k from dbl.t8;
create table n9 as select k from dbl.t1 union select k from dbl.t8;
select * from connection to db (select k from t9 order by coalesce(k, -1));
select k from n9 order by k;
create table dbl.t10 as select s from dbl.t1 union select s from dbl.t8;
%put CHARACTERS: SQLRC=&SQLRC;
create table n10 as select s from dbl.t1 union select s from dbl.t8;
select s from n10;

/* A host-only function: the database is not asked. */
%let SYS_SQL_IP_TRACE=note source;
create table dbl.t4 as select compress(s) as c from dbl.t1;
%put HOST-ONLY: SQLRC=&SQLRC;

execute (drop table t3) by db;
execute (drop table t5) by db;
execute (drop table t6) by db;
execute (drop table t8) by db;
execute (drop table t9) by db;
execute (drop table t1) by db;
disconnect from db;
