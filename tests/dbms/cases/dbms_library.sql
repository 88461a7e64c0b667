/* A DBMS library: the runner assigns DBL to the same data source (--lib
   DBL=odbc:DSN=...;UID=...;PWD=...). Tables made through pass-through are read through
   the library with their column types, and INSERT, UPDATE and DELETE on them change the
   database's rows, which pass-through then reads back. TSTYPE is the data source's
   timestamp type. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t(i int, s varchar(20), d date, ts &TSTYPE, x double precision)) by db;
execute (insert into t values (1, 'a', '2020-02-29', '2021-03-04 05:06:07', 1.5),
                              (2, null, null, null, null)) by db;
execute (create table k(n int primary key, c varchar(20))) by db;
execute (create table e(n int)) by db;

/* Reading: a WHERE, the types (dates and times arrive as numbers with their formats),
   NULL as missing, the library's name in any case. */
select i from dbl.t where i > 1;
%put WHERE: SQLOBS=&SQLOBS;
select i, s, d, datepart(ts) as day format=date9., timepart(ts) as second, x from dbl.t order by i;
select i, d + 1 as next format=date9., year(d) as y, hour(ts) as h from DBL.T where d is not missing;
select count(*) as n from dbl.e;

/* Writing: rows inserted by VALUES and by a query of the same table, updated and
   deleted; character values with quotes and backslashes are values, never text. */
insert into dbl.t values (3, "O'Brien", '01JAN1960'd, '01JAN1960:00:00:01'dt, -1e-20);
insert into dbl.t (i, s) values (4, "x\' or 1=1 -- ");
insert into dbl.t (i, s, x) select i + 10, s, x * 2 from dbl.t where i <= 2;
update dbl.t set s = 'two', x = 2147483648 where i = 2;
update dbl.t set s = "O'Neil" where s = "O'Brien";
delete from dbl.t where i = 11;
select i, s, x format=best12. from connection to db (select i, s, x from t order by i);
/* The blank that ends a host value is padding: 13 characters reach the database. */
select * from connection to db (select length(s) as len from t where i = 4);

/* Rows that agree in every column cannot be told apart: the update of both changes both,
   the delete of one value removes every row of it. */
insert into dbl.t (i, s) values (5, 'dup');
insert into dbl.t (i, s) values (5, 'dup');
update dbl.t set s = 'dup2' where i = 5;
select i, s from connection to db (select i, s from t where i = 5);
delete from dbl.t where i = 5;
select count(*) as fives from connection to db (select * from t where i = 5);

/* A statement the database refuses half-way keeps none of its rows there. */
insert into dbl.k values (1, 'one');
insert into dbl.k values (2, 'two') values (1, 'again');
%put REFUSED: SQLRC=&SQLRC;
select n, c from connection to db (select n, c from k order by n);
update dbl.k set n = 1 where n = 1;
%put SAME: SQLRC=&SQLRC;

/* What the library does not do: tables that are not there, and definitions, which are
   the database's; each refused with a message, and the next statement runs. */
select * from dbl.nosuch;
create table dbl.made (a num);
drop table dbl.t;
create index i on dbl.t (i);
select count(*) as n from dbl.t;

execute (drop table t) by db;
execute (drop table k) by db;
execute (drop table e) by db;
disconnect from db;
