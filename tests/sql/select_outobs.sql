-- qensql: --output-row-limit 3
/* The output-row limit: a result stops after three rows with message 634; a query that
   selects fewer is untouched. Each INSERT adds at most three rows, so two are used. */
create table t (id num, name char(6));
insert into t values (1, 'a') values (2, 'b') values (3, 'c');
insert into t values (4, 'd') values (5, 'e');
select id, name from t;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
select id from t where id > 3;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
select id into :ids separated by ',' from t;
%put ids=&ids SQLOBS=&SQLOBS;
