-- qensql: --no-syntax-check
/* Explicit pass-through to an SQLite database file in the working folder: statements go
   to the database as written, CONNECTION TO delivers the rows of its queries. */
connect to odbc as lt (noprompt="Driver=SQLite3;Database=lt.db" password=hush99);
execute (create table t(i int, s varchar(10), d double)) by lt;
execute (insert into t values (1,'a',1e-20),(2,null,2147483648),(3,'O''Brien',null)) by lt;
%put EXECUTE: SQLRC=&SQLRC SQLXRC=&SQLXRC;
select * from connection to lt (select i, s from t where i < 3 order by i);
%put SELECT: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS SQLXRC=&SQLXRC;
/* Numbers that are not 32-bit integers, a NULL number, an apostrophe. */
select i, s, d format=e12.4, d = 2147483648 as big, d = 1e-20 as tiny from connection to lt (select * from t) order by i;
/* The result as a source: alias, qualified names, WHERE, expressions, summaries. */
select q.s, q.i * 10 as j from connection to lt (select i, s from t) as q where q.i >= 2 order by j desc;
select count(*) as n, sum(i) as total, max(s) as last from connection to lt (select i, s from t);
/* A column list renames the query's columns; a column used twice. */
select n, n + n as twice, t from connection to lt (select i, s from t) as r (n, t) where n = 3;
/* Joined with a native table, and into one. */
create table names (i num, label char(8));
insert into names values (1, 'one') values (3, 'three');
select a.i, a.label, b.s from names as a, connection to lt (select i, s from t) as b where a.i = b.i order by 1;
create table copied as select i, s from connection to lt (select i, s from t);
insert into names select i, s from connection to lt (select i, s from t where i = 2);
select * from names order by i;
/* A backslash is no escape character. */
select * from connection to lt (select 'a\' as s);
/* A value longer than its declared column is cut, and said so. */
execute (insert into t values (4, 'abcdefghijklm', 0)) by lt;
select s from connection to lt (select s from t where i = 4);
/* The database's own message for a mistake, and the next statement runs. */
execute (selec 1) by lt;
%put SYNTAX: SQLRC=&SQLRC SQLXRC=&SQLXRC SQLXMSG=&SQLXMSG;
select * from connection to lt (select nosuch from t);
%put QUERY: SQLRC=&SQLRC;
select i from connection to lt (select i from t) where i = 1;
%put AFTER: SQLRC=&SQLRC SQLXOBS=&SQLXOBS;
/* No rows. */
select * from connection to lt (select i from t where i > 100);
%put EMPTY: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
/* A second connection of the same name is refused; after DISCONNECT the name is free. */
connect to odbc as lt (noprompt="Driver=SQLite3;Database=lt.db");
disconnect from lt;
select * from connection to lt (select 1 as one);
connect to odbc as lt (noprompt="Driver=SQLite3;Database=lt.db");
select count(*) as rows from connection to lt (select i from t);
disconnect from lt;
