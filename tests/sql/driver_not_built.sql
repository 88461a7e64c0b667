-- qensql: --print-text --no-syntax-check
/* A statement that reaches a routine not built yet fails plainly (SQLRC 8, a message
   saying so), not as an internal inconsistency; the statements after it run. While the
   SQL-text printer is not built, --print-text says so once and is otherwise harmless. */
create table t (x num);
insert into t values (1) values (2);
describe table t;
%put DESCRIBE: SQLRC=&SQLRC;
select x from t;
%put SELECT: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select sum(x) as total from t;
