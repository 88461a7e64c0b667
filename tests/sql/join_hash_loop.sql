-- qensql: --no-error-stop --join-method loop
/* The statements of join_hash.sql as step-loop joins (the join-method override); the
   listing equals join_hash.lst. */
create table l (k num, a char(4));
create table r (k num, b char(4));
insert into l values (1, 'l1a'), (1, 'l1b'), (2, 'l2'), (., 'lm'), (4, 'l4'), (0, 'l0');
insert into r values (1, 'r1a'), (1, 'r1b'), (1, 'r1c'), (., 'rm'), (3, 'r3'), (4, 'r4'), (-0, 'rz');
select l.k, a, b from l, r where l.k = r.k order by a, b;
select l.k, a, b from l, r where l.k = r.k and b ne 'r1b' order by a, b;
select l.k, a, r.k as rk, b from l left join r on l.k = r.k order by a, b;
select l.k, a, r.k as rk, b from l right join r on l.k = r.k order by b, a;
select l.k, a, r.k as rk, b from l full join r on l.k = r.k order by a, b;
create table mc (k num);
create table md (k num);
insert into mc values (.a), (.b), (.), (1);
insert into md values (.a), (.), (.b), (.b), (2);
select mc.k, md.k as dk from mc, md where mc.k = md.k order by mc.k;
create table c3 (t char(3), n num);
create table c1 (t char(1), m num);
insert into c3 values ('a', 1), ('ab', 2), ('b  ', 3), ('abc', 4), (' ', 5);
insert into c1 values ('a', 10), ('b', 20), ('c', 30), (' ', 40), ('a', 11);
select n, m from c3, c1 where c3.t = c1.t order by n, m;
select n, m from c1, c3 where c1.t = c3.t order by n, m;
create table p (x num, y num, v num);
create table q (x num, y num, w num);
insert into p values (1, 1, 1), (1, 2, 2), (2, 1, 3), (2, 2, 4), (1, 1, 5);
insert into q values (1, 1, 10), (2, 2, 20), (1, 2, 30), (3, 3, 40), (1, 1, 50);
select v, w from p, q where p.x = q.x and p.y = q.y order by v, w;
create table none (k num);
select * from l, none where l.k = none.k;
select * from none, l where none.k = l.k;
create table s (k num, z num);
insert into s values (1, 100), (4, 400), (4, 401);
select l.k, a, b, z from l, r, s where l.k = r.k and r.k = s.k order by a, b, z;
create table dg (d num);
insert into dg values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9);
create table big as select a.d * 1000 + b.d * 100 + c.d * 10 + e.d as k,
  a.d + b.d + c.d + e.d as v from dg a, dg b, dg c, dg e;
create table half as select k * 20 as k, v as w from big where k < 500;
select count(*) as n, sum(v) as sv, sum(w) as sw from big, half where big.k = half.k;
select count(*) as n, sum(v) as sv, sum(w) as sw
  from (select * from big where k > 3 and v > -1 and k < 100000) b, half h where b.k = h.k;
select count(*) as n, sum(v) as sv, sum(w) as sw
  from (select * from big where k > 3 and v > -1 and k < 100000) b, half h
  where b.k = h.k and mod(b.v, 2) = 0;
create table rep as select mod(k, 7) as k, k as w from big where k < 7000;
select count(*) as n, sum(v) as sv, sum(w) as sw
  from (select * from big where k < 20 and v > -1 and k > -5) b, rep where b.k = rep.k;
select a, (select count(*) from r, s where r.k = s.k and s.k = l.k) as n from l order by a;
select a from l where exists (select * from r, s where r.k = s.k and r.k = l.k) order by a;
create table rr as select mod(k, 300) as k, k as w from big where k < 900;
select count(*) as n, sum(v) as sv, sum(w) as sw from big, rr where big.k = rr.k;
