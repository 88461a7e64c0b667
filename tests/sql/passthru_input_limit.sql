-- qensql: --input-row-limit 2
/* The input-row limit stops the rows of a pass-through query, with a note naming the connection. */
connect to odbc as lt (noprompt="Driver=SQLite3;Database=limit.db");
execute (create table t(i int)) by lt;
execute (insert into t values (1),(2),(3),(4)) by lt;
select * from connection to lt (select i from t order by i);
%put SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
select count(*) as n from connection to lt (select i from t);
disconnect from lt;
