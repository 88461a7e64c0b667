/* Rows read back from the database arrive a block at a time (a few hundred rows, fewer
   when rows are wide): a thousand rows of numbers, text and NULLs, and rows of a wide
   text column, must all arrive, in every block, with their values. RANGE keeps each
   summary with the host, so the host reads every row; the native copies give the same
   listing. The values, worked out: i = 0..999, w = i / 4 (NULL where i is a multiple of
   7: 143 rows), s = the digits of i with a leading 'k' (blank where i is a multiple of
   10: 100 rows), so (worked out in Python) COUNT(w) = 857, SUM(w) = 107107.25 (printed
   107107.3), COUNT(s) = 900, COUNT(DISTINCT s) = 900, RANGE(i) = 999; the wide table
   holds i = 0..199 with t = 'w' and the digits of i, and by bytes 'w99' is its greatest
   value. The thousand rows read back through a pass-through query are all found again
   in the native copy, value for value (a missing value matching a missing value). */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table bk(i int, s varchar(8), w double precision)) by db;
execute (create table bw(i int, t varchar(6000))) by db;
create table d (i num);
insert into d values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7) values (8) values (9);
create table n1 as
  select a.i * 100 + b.i * 10 + c.i as i,
         case when mod(calculated i, 10) = 0 then ' ' else cats('k', put(calculated i, 3.)) end as s length = 8,
         case when mod(calculated i, 7) = 0 then . else calculated i / 4 end as w
  from d a, d b, d c;
insert into dbl.bk select * from n1;
create table n2 as select i, cats('w', put(i, 3.)) as t length = 6000 from n1 where i < 200;
insert into dbl.bw select * from n2;

select range(i) as r, count(*) as n, count(w) as cw, sum(w) as sw, count(s) as cs, count(distinct s) as cds
  from dbl.bk;
select range(i) as r, count(*) as n, count(w) as cw, sum(w) as sw, count(s) as cs, count(distinct s) as cds
  from n1;
select range(i) as r, count(*) as n, max(t) as mt from dbl.bw;
select range(i) as r, count(*) as n, max(t) as mt from n2;
create table back as select * from connection to db (select i, s, w from bk order by i);
select count(*) as n from back a, n1 b where a.i = b.i and a.s = b.s and a.w = b.w;

execute (drop table bk) by db;
execute (drop table bw) by db;
disconnect from db;
