-- qensql: --input-row-limit 0
/* An input-row limit of 0 reads no row: message 650 with 0, then message 717. */
create table t (id num);
insert into t values (1) values (2);
select id from t;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
