-- qensql: --page-size 512 --join-method hash --debug-text "xmempages=6"
/* The partitioned hash joins of join_hash_partition.sql under a page budget of 6 pages
   in memory: a partition's two buffers are made only while the budget can still give
   both and a page for the probe rows kept for the table images, so some partitions
   spill and the others stay in the table; every page goes back when the join has
   produced its last pair, so the sort reading the join (GROUP BY) and the join run
   again per outer row still get theirs. The rows are those of join_hash_partition.lst
   (the same statements). */
create table a (k num, g num, w char(24));
insert into a values (1, 1, 'a') values (2, 2, 'b') values (3, 0, 'c') values (4, 1, 'd');
insert into a select k + 4, mod(k + 4, 3), w from a;
insert into a select k + 8, mod(k + 8, 3), w from a;
insert into a select k + 16, mod(k + 16, 3), w from a;
insert into a select k + 32, mod(k + 32, 3), w from a;
insert into a select k + 64, mod(k + 64, 3), w from a;
insert into a select k + 128, mod(k + 128, 3), w from a;
insert into a select k + 256, mod(k + 256, 3), w from a;
insert into a select k + 512, mod(k + 512, 3), w from a;
insert into a select k, g, 'again' from a where k <= 100;
insert into a values (., 0, 'miss') values (., 0, 'miss') values (12, 0, 'skew') values (12, 1, 'skew');
create table b (k num, g num, v num);
insert into b select k * 2, mod(k, 3), k from a where w ne 'again' and k between 1 and 700;
insert into b select 12, mod(k, 3), k from a where w ne 'again' and k between 1 and 400;
insert into b values (., 0, 1) values (., 0, 2);
create table r (k num, v num, w char(24));
insert into r select a.k, b.v, a.w from a, b where a.k = b.k;
select count(*) as pairs, sum(k) as keys, sum(v) as vals, count(distinct w) as ws from r;
select a.k, count(*) as n from a, b where a.k = b.k and b.v between 95 and 105 group by a.k;
select x.k, (select count(*) from a as p, b where p.k = b.k and b.v <= x.k) as n
  from a as x where x.k in (5, 300, 700) and x.w ne 'again' order by 1;
