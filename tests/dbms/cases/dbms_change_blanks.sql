/* Rows of a DBMS table changed by the host are found again in the database by the values
   the host read: a character value the database keeps with trailing blanks ('a ', '  ')
   is the host's 'a' and blank value, and 'bee' is not 'BEE' (a database whose collation
   ignores case must not change the other row). Each change is also made on a native copy,
   and both listings must be the same; the database's own rows are listed after each. The rows, worked out: after the updates w is 11 for
   'a ', 12 for '  ', 13 for the missing s, 14 for 'bee', and 'BEE' keeps 5; the delete
   then leaves 'BEE' (5) and the missing s (13). */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t(s varchar(10), w int)) by db;
execute (insert into t values ('a ', 1), ('  ', 2), (null, 3), ('BEE', 5), ('bee', 5)) by db;
create table n like dbl.t;
insert into n select * from dbl.t;
update dbl.t set w = 11 where w = 1;
update n set w = 11 where w = 1;
update dbl.t set w = 12 where w = 2;
update n set w = 12 where w = 2;
update dbl.t set w = 13 where w = 3;
update n set w = 13 where w = 3;
update dbl.t set w = 14 where s = 'bee';
update n set w = 14 where s = 'bee';
select s, w from dbl.t order by w, s;
select s, w from n order by w, s;
/* What the database holds now. */
select s, w from connection to db (select s, w from t order by w);
delete from dbl.t where w in (11, 12, 14);
delete from n where w in (11, 12, 14);
select s, w from dbl.t order by w, s;
select s, w from n order by w, s;
select s, w from connection to db (select s, w from t order by w);
execute (drop table t) by db;
disconnect from db;
