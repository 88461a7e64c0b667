-- qensql: --no-syntax-check
/* Every query block reads its rows from a FROM clause: a SELECT of constants alone, at the
   top, in an inline view, in a subquery or in a set operation, is refused with one clear
   error (SQLRC 8), and the statements after it run. */
create table t (x num);
insert into t values (1);
select 1;
%put SQLRC=&SQLRC;
select 1 as a, 2 as b;
select * from (select 1 as x);
select x from t where x in (select 1);
select x from t union select 2;
select x from t;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
