/* Explicit pass-through against one database (DSN, USER and PASSWORD come from the
   runner): statements as written, the rows of queries, the database's messages. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
%put CONNECT: SQLRC=&SQLRC SQLXRC=&SQLXRC;
/* A wrong password is refused (SQLite takes none), and never shown. */
connect to odbc as other (dsn=&DSN user=&USER password="x&PASSWORD");
execute (create table t(i int, s varchar(5))) by db;
execute (insert into t values (1,'a'),(2,null)) by db;
select * from connection to db (select i, s from t order by i);
%put SELECT: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
/* A backslash in a literal is just a backslash; identifiers in double quotes; || joins. */
select * from connection to db (select 'a\' as s);
select * from connection to db (select "i", s || 'x' as sx from t where i = 1);
/* A mistake in the text: the database's message, rc 8, and the next statement runs. */
execute (selec 1) by db;
%put SYNTAX: SQLRC=&SQLRC;
select count(*) as n from connection to db (select i from t);
/* Changes through EXECUTE are the database's. */
execute (update t set s = 'b' where i = 2) by db;
execute (delete from t where i = 1) by db;
select * from connection to db (select i, s from t);
execute (drop table t) by db;
disconnect from db;
