-- qensql: --no-syntax-check
/* DROP TABLE and DROP VIEW: a table, a missing table, a list with one bad name (the other
   names are dropped all the same), a view name that is only a table (the refusal says
   DROP TABLE deletes it), several clauses, and a name the statement refuses. */
create table a (x num);
create table b (x num);
create table c (x num);
create table d (x num);
create table e (x num);
create table f (x num);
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
drop table dictionary.tables, e;
%put SQLRC=&SQLRC;
drop table nolib.x, work.f;
%put SQLRC=&SQLRC;
/* Every name reported dropped above is gone. */
drop table b, c, d, e, f;
%put SQLRC=&SQLRC;
/* A table that foreign keys refer to stays until the referring table is gone. */
create table p (k num primary key);
create table r (k num references p);
drop table p, r, p;
%put SQLRC=&SQLRC;
