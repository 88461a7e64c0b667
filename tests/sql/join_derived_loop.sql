-- qensql: --no-error-stop --join-method loop
/* join_derived.sql as step-loop joins: the same listing. */
create table a (x num, p num);
create table i (x num, w num, p num);
create table b (y num, q num);
create table c (z num, r char(3));
insert into i values (1, 1, 1), (1, 2, 2), (2, 2, 3), (3, 1, 4), (., ., 5), (3, 3, 6);
insert into a values (1, 1), (5, 2), (6, 3), (7, 4), (., 5), (6, 6), (9, 7);
insert into b values (1, 10), (6, 20), (7, 30), (8, 40), (., 50), (6, 60), (3, 70), (9, 80);
insert into c values (6, 'c6'), (7, 'c7'), (., 'cm'), (1, 'c1'), (7, 'c8');
create table s3 (s char(3));
create table s5 (t char(5));
insert into s3 values ('ab'), ('abc'), ('a');
insert into s5 values ('ab'), ('abc'), ('abcd'), ('a');
select p, q from a, b where a.x = b.y and a.x > 5 order by p, q;
select p, q from a, b where b.y = a.x and b.y = 6 order by p, q;
select p, q from a, b where a.x < b.y and a.x = 6 order by p, q;
select p, q from a, b where a.x < b.y and 6 < a.x order by p, q;
select p, q from a, b where a.x < b.y and a.x < 6 and a.x > 1 order by p, q;
select p, q from a, b where a.x = b.y and a.x in (1, 7) order by p, q;
select p, q from a, b where a.x = b.y and a.x between 6 and 8 order by p, q;
select p, q from a, b where a.x = b.y and a.x ne 6 order by p, q;
select p, q, r from a, b, c where a.x = b.y and b.y = c.z and c.z >= 7 order by p, q, r;
select p, q from a, b where a.x = b.y and a.x > 6 and b.y < 7;
select p, q, r from a, (select * from b left join c on b.y = c.z) v where a.x = v.y and a.x > 6 order by p, q, r;
select p, q, r from (select * from b left join c on b.y = c.z) v, a where v.z = a.x and a.x >= 7 order by p, q, r;
select s, t from s3, s5 where s3.s = s5.t and s3.s like 'ab_' order by s, t;
select s, t from s3, s5 where s3.s = s5.t and s3.s = 'ab' order by s, t;
select p, q from a, b where a.x = b.y and a.x is missing order by p, q;
select i.p, q from i, b where i.x = b.y and b.y = i.w order by i.p, q;
select i.p, q from i, b where i.x = b.y and b.y < i.w order by i.p, q;
select p, q, r from a, (select * from b left join c on b.y = c.z) v where a.x = v.z and a.x is missing
  order by p, q, r;
select d, q from (select x + 1 as d from a) as v, b where v.d = b.y and b.y > 6 order by d, q;
select d, q from (select x + 1 as d from a where calculated d < 8) as v, b where v.d = b.y order by d, q;
select d, q from (select x + 1 as d from a) as v, b where v.d = b.y and v.d in (6, 8) order by d, q;
select e, q from (select x + 1 as d, calculated d * 10 as e from a) as v, b where v.e = b.q and b.q > 30
  order by e, q;
