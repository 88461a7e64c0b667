-- qensql: --no-syntax-check
/* A quote that the rest of the program never closes ends its statement at the first ";"
   after it: that statement reports the open quote and the statements after it run. */
create table t (i num);
insert into t values (1) values (2);
select i from t where i = 'never closed;
%put AFTER SELECT: SQLRC=&SQLRC;
select count(*) as n from t;
