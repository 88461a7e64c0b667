-- qensql: --option DBIDIRECTEXEC=yes --no-syntax-check
/* CREATE TABLE AS with DBIDIRECTEXEC on native libraries: no database can make the table,
   so the statement takes its normal road, and the log says only what that road says. The
   new table does not exist before the statement: that is no error. */
create table a (k num, v num);
insert into a values (1, 2) values (3, 4) values (., 5);
create table n as select * from a where k is not missing;
%put NEW: SQLRC=&SQLRC SQLOBS=&SQLOBS;
/* The table exists: it is replaced. */
create table n as select k, v * 2 as w from a;
%put REPLACED: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select * from n;
/* The query reads a table that does not exist: one error, nothing made. */
create table m as select * from nosuch;
%put MISSING SOURCE: SQLRC=&SQLRC;
/* The library of the new table is not assigned: said once. */
create table nolib.x as select * from a;
%put NO LIBRARY: SQLRC=&SQLRC;
/* An empty result still makes the table. */
create table e as select * from a where k > 100;
select count(*) as c from e;
