-- qensql: --no-error-stop
/* Rows that a scan reads where the store keeps them, beside every statement that keeps
   a row longer or writes while it reads: a pushed WHERE over unaligned numbers (n lies
   at offset 3 of the record), sorts, a self-join, a correlated subquery over the same
   table, keyed reads through an index, and INSERT, UPDATE, DELETE and CREATE TABLE AS
   reading the table they change or its library. Every row was checked against sqlite3
   on the same data (a missing n as NULL); the rows that sqlite3 leaves out are those
   where a missing n meets a missing n + 10: missing values compare equal here and lie
   below every number. */
create table t (c char(3), n num, s char(5), g num);
insert into t values ('a', 1, 'one', 1);
insert into t values ('bb', ., 'two', 2);
insert into t values ('ccc', 3, '', 1);
insert into t values ('', -0.5, 'four', 2);
insert into t values ('e', 5, 'five', 1);
insert into t select c, n + 10, s, g from t;
select * from t;
select c, n from t where n > 2 and s ne 'five';
select g, count(*) as k, sum(n) as total from t group by g;
select a.c, b.c as d, a.n from t as a, t as b where a.n = b.n + 10 order by a.n;
select c, n from t as o where n = (select max(n) from t as i where i.g = o.g);
select c, n, s from t order by s, n;
create index n on t(n);
select c, s from t where n = 13;
select c, s from t where n in (1, 15, 3, 4);
select c, n from t as o where exists (select * from t as i where i.n = o.n + 10);
update t set s = 'x' where n in (select n + 10 from t where g = 1);
delete from t where n in (select n from t where s = 'x' and g = 1 and n > 12);
select * from t;
create table u as select * from t where n < 12 order by n;
select * from u;
