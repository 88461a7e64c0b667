-- qensql: --page-size 512 --join-method loop
/* The statements of join_hash_partition.sql as step-loop joins (the join-method
   override); the listing equals join_hash_partition.lst. */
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
create table e (k num, v num);
create table c (name char(10), n num);
insert into c select put(k, z6.), k from a where w ne 'again' and k between 1 and 900;
create table d (name char(6), m num);
insert into d select put(k * 3, z6.), k from a where w ne 'again' and k between 1 and 400;
create table r (k num, v num, w char(24));
insert into r select a.k, b.v, a.w from a, b where a.k = b.k;
select count(*) as pairs, sum(k) as keys, sum(v) as vals, count(distinct w) as ws from r;
select count(*) as pairs, sum(v) as vals from r where k = 12;
select count(*) as pairs from r where k is missing;
select count(*) as pairs from a, e where a.k = e.k;
select count(*) as pairs from a, b where a.k = b.k and a.w = 'none';
select a.k, count(*) as n from a, b where a.k = b.k and b.v between 95 and 105 group by a.k;
select count(*) as pairs, sum(b.v) as vals from a, b where a.k = b.k and a.g = b.g;
select count(*) as pairs, sum(n) as ns, sum(m) as ms from c, d where c.name = d.name;
select x.k, (select count(*) from a as p, b where p.k = b.k and b.v <= x.k) as n
  from a as x where x.k in (5, 300, 700) and x.w ne 'again' order by 1;
