-- qensql: --option DBIDIRECTEXEC=yes
/* UPDATE on a DBMS library is offered to the database whole, but no UPDATE text is
   written for a database, so the host updates row by row, also under DBIDIRECTEXEC; the
   NOTE trace says so for each statement. Each UPDATE is also run on a native copy of the
   same rows (WORK.N), and both tables are listed after it: the rows must be the same,
   also for values that look like SQL, a backslash, a very small number and reversed
   bounds. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t2(k int, v double precision, s varchar(20))) by db;
execute (insert into t2 values (1, 1.5, 'a'), (2, null, 'x'' or 1=1 --'), (3, 1e-20, 'a\'),
                               (null, 4, 'n'), (6, 2.5, null), (7, 3, 'b'), (8, 9, 'Bee')) by db;
create table n like dbl.t2;
insert into n select * from dbl.t2;
%let SYS_SQL_IP_TRACE=source note;

/* A missing k is smaller than 2. */
update dbl.t2 set v = v * 2, s = 'z  ' where k < 2;
%put HOST: SQLOBS=&SQLOBS;
update n set v = v * 2, s = 'z  ' where k < 2;
/* Values that look like SQL, a backslash, a very small number; a division of integers. */
update dbl.t2 set v = k / 4 where s = "x' or 1=1 --" or s = 'a\' or v = 1e-20;
update n set v = k / 4 where s = "x' or 1=1 --" or s = 'a\' or v = 1e-20;
/* Reversed bounds; a missing value and a blank text are NULL; a condition as a value. */
update dbl.t2 set v = ., s = ' ' where k between 7 and 6;
update n set v = ., s = ' ' where k between 7 and 6;
update dbl.t2 set k = (v > 3) where s = 'Bee';
update n set k = (v > 3) where s = 'Bee';
select * from connection to db (select k, v, s from t2 order by coalesce(k, -1), s);
select k, v, s from n order by k, s;

/* A function the database lacks, a padded concatenation, a table of another library in a
   subquery. */
update dbl.t2 set s = compress(s) where k = 8;
update n set s = compress(s) where k = 8;
update dbl.t2 set s = s || 'q' where k = 3;
update n set s = s || 'q' where k = 3;
update dbl.t2 set v = 0 where k in (select k from n where k = 2);
update n set v = 0 where k = 2;
select * from connection to db (select k, v, s from t2 order by coalesce(k, -1), s);
select k, v, s from n order by k, s;

execute (drop table t2) by db;
disconnect from db;
