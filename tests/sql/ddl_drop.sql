-- qensql: --no-syntax-check
-- log-may-hold: host service failed with code (for now: a missing table still reaches the log as a raw host code)
/* DROP TABLE and DROP VIEW: a table, a missing table, a list with one bad name, a view
   name that is only a table, several clauses, and a name the statement refuses. */
create table a (x num);
create table b (x num);
create table c (x num);
create table d (x num);
drop table a;
%put SQLRC=&SQLRC;
drop table a;
%put SQLRC=&SQLRC;
drop table nosuch, b;
%put SQLRC=&SQLRC;
drop view c;
%put SQLRC=&SQLRC;
drop table c, view d, table d;
%put SQLRC=&SQLRC;
drop table dictionary.tables, c;
%put SQLRC=&SQLRC;
drop table nolib.x, work.c;
%put SQLRC=&SQLRC;
