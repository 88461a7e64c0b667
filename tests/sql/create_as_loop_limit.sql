-- qensql: --loop-limit 40
/* CREATE TABLE AS stopped by the loop limit keeps the rows written before the stop and
   ends with SQLRC 4, like INSERT under the same limit; the program goes on (no
   syntax-check mode, exit status 1 for the notes). The cross join would make 25 rows:
   the kept table holds fewer, as many as SQLOBS and the note say. */
create table src (k num);
insert into src values (1) values (2) values (3) values (4) values (5);
create table big as select a.k from src a, src b;
%put CREATE TABLE AS: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select count(*) as kept from big;
insert into src select a.k from src a, src b;
%put INSERT: SQLRC=&SQLRC;
update src set k = k + 1;
%put UPDATE: SQLRC=&SQLRC SQLOBS=&SQLOBS;
select k from src;
