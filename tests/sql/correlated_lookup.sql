-- qensql: --debug 0x4000 --option MSGLEVEL=I
/* Correlated subqueries read through an index on the correlated column: for each outer
   row, `inner.k = outer.k` reads only the inner records with the outer row's key
   (MSGLEVEL=I names the index). The rows equal those of the same statements after the
   index is dropped: EXISTS and NOT EXISTS, a further condition on the outer row and one
   on the inner table beside the key, keys that repeat on both sides, missing keys (a
   missing value equals a missing value), an outer key that no inner row has, a scalar
   subquery (the result cache answers a repeated outer key), a text key compared with a
   longer and a shorter outer column, a composite index given one column by a constant
   and one by the outer row, an empty inner table, and DELETE and UPDATE statements whose
   subquery reads another table. A subquery read by a constant key still tests its
   condition on the outer row for every outer row, the first one too.*/
create table o (k num, v num, s char(6));
insert into o values (1, 10, 'ab'), (2, 20, 'cd'), (2, 5, 'cd'), (., 1, 'zz'), (7, 70, 'ab'), (3, 30, 'abcdef'), (1, 11, 'x');
create table i (k num, w num, t char(4), g num);
insert into i values (1, 100, 'ab', 1), (1, 101, 'ab', 2), (2, 200, 'cd', 1), (., 0, 'zz', 1), (3, 300, 'abcd', 2), (5, 500, 'q', 1);
create index k on i(k);
create index t on i(t);
create index gk on i(g, k);
select k, v from o where exists (select * from i where i.k = o.k) order by k, v;
select k, v from o where not exists (select * from i where i.k = o.k) order by k, v;
select k, v from o where exists (select * from i where i.k = o.k and i.w > o.v * 10) order by k, v;
select k, v from o where exists (select * from i where o.k = i.k and i.w >= 101) order by k, v;
select k, v, (select max(w) from i where i.k = o.k) as m from o order by k, v;
select s, v from o where exists (select * from i where i.t = o.s) order by s, v;
select k, v from o where exists (select * from i where i.g = 2 and i.k = o.k) order by k, v;
create table e (k num);
create index k on e(k);
select k, v from o where exists (select * from e where e.k = o.k) order by k, v;
select k, v from o where not exists (select * from e where e.k = o.k) order by k, v;
create table d as select * from o;
delete from d where exists (select * from i where i.k = d.k and i.w > 150);
select * from d order by k, v;
update d set v = (select sum(w) from i where i.k = d.k) where k < 3;
select * from d order by k, v;
create table u (k num, y num);
insert into u values (1, 30), (2, 15), (3, 30), (4, 26);
select k from u where exists (select * from i where i.k = 1 and i.w > u.y * 4) order by k;
drop index k from i;
drop index t from i;
drop index gk from i;
select k, v from o where exists (select * from i where i.k = o.k) order by k, v;
select k, v from o where not exists (select * from i where i.k = o.k) order by k, v;
select k, v from o where exists (select * from i where i.k = o.k and i.w > o.v * 10) order by k, v;
select k, v from o where exists (select * from i where o.k = i.k and i.w >= 101) order by k, v;
select k, v, (select max(w) from i where i.k = o.k) as m from o order by k, v;
select s, v from o where exists (select * from i where i.t = o.s) order by s, v;
select k, v from o where exists (select * from i where i.g = 2 and i.k = o.k) order by k, v;
select k from u where exists (select * from i where i.k = 1 and i.w > u.y * 4) order by k;
create table m (k num);
insert into m values (.), (.a), (0), (1), (2);
update m set k = -1 * k where k >= 0;
create table n (k num, w num);
insert into n values (.a, 1), (0, 2), (., 3), (-1, 5), (.a, 7);
create index k on n(k);
select k, (select sum(w) from n where n.k = m.k) as s from m;
select k, (select sum(w) from n(idxwhere=no) where n.k = m.k) as s from m;
create table qo (k num, v num);
insert into qo values (1, 50), (2, 150), (3, 10), (1, 200), (., 5);
create table qi (k num, w num);
insert into qi values (1, 100), (1, 101), (2, 200), (., 1), (3, 5);
create index k on qi(k);
create table qp (k num);
insert into qp values (1), (2), (4), (.);
select k, v from qo where v > any (select w from qi where qi.k = qo.k) order by k, v;
select k, v from qo where v > any (select w from qi(idxwhere=no) where qi.k = qo.k) order by k, v;
select k, v from qo where v < all (select w from qi where qi.k = qo.k) order by k, v;
select k, v from qo where v < all (select w from qi(idxwhere=no) where qi.k = qo.k) order by k, v;
select k from qp where exists (select * from qo where qo.k = qp.k and exists (select * from qi where qi.k = qp.k and qi.w > qo.v)) order by k;
select k from qp where exists (select * from qo where qo.k = qp.k and exists (select * from qi(idxwhere=no) where qi.k = qp.k and qi.w > qo.v)) order by k;
select k, v from qo where v in (select w - 50 from qi where qi.k = qo.k) order by k, v;
select k, v from qo where v in (select w - 50 from qi(idxwhere=no) where qi.k = qo.k) order by k, v;
