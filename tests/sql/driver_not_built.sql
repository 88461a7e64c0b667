-- qensql: --no-syntax-check
/* A statement that reaches a service nobody provides yet (here the pass-through of
   CONNECT) fails plainly (SQLRC 8, a message naming the service), not as an internal
   inconsistency; the statements after it run. */
create table t (x num);
insert into t values (1) values (2);
connect to odbc as db (dsn=x);
%put CONNECT: SQLRC=&SQLRC;
select x from t;
%put SELECT: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select sum(x) as total from t;
