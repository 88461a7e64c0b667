-- qensql: --option DBIDIRECTEXEC=yes
/* INSERT ... SELECT within one DBMS library is offered to the database whole, but no
   INSERT text is written for a database, so the host inserts row by row, also under
   DBIDIRECTEXEC; the NOTE trace says so for each statement. Each INSERT is also run into a native copy (WORK.N2) from a
   native copy of the source (WORK.N1), and both targets are listed after it. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t1(k int, v double precision, s varchar(20))) by db;
execute (insert into t1 values (1, 1.5, 'a'), (2, null, 'x'' or 1=1 --'), (3, 1e-20, 'a\'),
                               (null, 4, 'n'), (6, 2.5, null), (7, 3, 'b')) by db;
execute (create table t2(k int, v double precision, s varchar(20), t varchar(4))) by db;
create table n1 like dbl.t1;
insert into n1 select * from dbl.t1;
create table n2 like dbl.t2;
%let SYS_SQL_IP_TRACE=source note;

/* Values that look like SQL, a backslash, a very small number, reversed bounds, a missing
   k smaller than 2. */
insert into dbl.t2 (k, v, s) select k, v * 2, s from dbl.t1 where k between 3 and 1 or k < 2;
%put HOST: SQLOBS=&SQLOBS;
insert into n2 (k, v, s) select k, v * 2, s from n1 where k between 3 and 1 or k < 2;
insert into dbl.t2 (k, v, s) select k, k / 4, s from dbl.t1 where s = "x' or 1=1 --" or s = 'a\' or v = 1e-20;
insert into n2 (k, v, s) select k, k / 4, s from n1 where s = "x' or 1=1 --" or s = 'a\' or v = 1e-20;
select * from connection to db (select k, v, s, t from t2 order by coalesce(k, -1), coalesce(s, ''), coalesce(v, -1));
select k, v, s, t from n2 order by k, s, v;

/* A text the host cuts to its column, a source in another library. */
insert into dbl.t2 (k, t) select k, s from dbl.t1 where k = 2;
insert into n2 (k, t) select k, s from n1 where k = 2;
insert into dbl.t2 (k) select k from n1 where k = 7;
insert into n2 (k) select k from n1 where k = 7;
select * from connection to db (select k, v, s, t from t2 order by coalesce(k, -1), coalesce(s, ''), coalesce(v, -1));
select k, v, s, t from n2 order by k, s, v;

execute (drop table t1) by db;
execute (drop table t2) by db;
disconnect from db;
