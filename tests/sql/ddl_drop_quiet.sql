-- qensql: --no-syntax-check --no-loop-note
/* DROP with notes suppressed: a failed name prints only the deletion's own message. */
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
