-- qensql: --input-row-limit 2
/* The input-row limit: every scan stops after two rows read, with message 650 naming
   the table, and the limit applies to each query anew; SQLOBS counts the rows kept. */
create table t (id num, name char(6));
insert into t values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
select id, name from t;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
select name from t;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
select id into :ids separated by ',' from t;
%put ids=&ids SQLOBS=&SQLOBS;
