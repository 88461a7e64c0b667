-- qensql: --no-syntax-check
/* Pass-through statements that cannot run fail plainly (SQLRC 8, the reason in the log,
   SQLXMSG set), never show a password, and the statements after them run. */
create table t (x num);
insert into t values (1) values (2);
/* No such data source: the driver manager's message, the password masked. */
connect to odbc as db (dsn=qen_no_such_source password=hush99);
%put CONNECT: SQLRC=&SQLRC SQLXRC=&SQLXRC SQLXMSG=&SQLXMSG;
/* A DBMS the pass-through does not know, an option it does not know, no DSN. */
connect to oracle (dsn=x);
connect to odbc as db (dsn=x colour=blue);
connect to odbc as db (password='hush99');
/* Nothing is open under these names. */
execute (create table u(i int)) by db;
%put EXECUTE: SQLRC=&SQLRC;
select * from connection to db (select 1 as one);
%put SELECT: SQLRC=&SQLRC;
disconnect from db;
select x from t;
%put SELECT: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select sum(x) as total from t;
