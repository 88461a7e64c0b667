-- qensql: --no-error-stop --debug 0x4000 --join-method merge
/* Equijoins as sort-merge joins (debug bit 0x4000 prints the plan report): inner, left,
   right and full joins over keys that repeat on both sides (1, 1, 2 on the left against
   1, 1, 1 on the right make six pairs for key 1), missing keys (a missing value equals
   a missing value of its kind, as everywhere in this system), a key condition beside
   another condition, a three-table chain, sums of both inputs' columns
   rearranged into keys (a.x + b.y = 10 stays false where a value is missing; a.x + 1
   = b.y - 6 holds for two missing values, as it does in the step loop), and a WHERE on
   a column calculated from
   one table (e.id * 100 + e.dno: 110 and 220, so 220 passes). Missing values of
   different kinds (., .A, .B) are different keys; each equals itself. u.x = v.y with
   v.y = v.z inside the view also gives u.x = v.z: rows (1, 1, 1) and (3, 3, 3). join_merge_loop.sql runs the same
   statements as step-loop joins; both listings must be the same. */
create table l (k num, a char(4));
create table r (k num, b char(4));
insert into l values (1, 'l1a'), (1, 'l1b'), (2, 'l2'), (., 'lm'), (4, 'l4');
insert into r values (1, 'r1a'), (1, 'r1b'), (1, 'r1c'), (., 'rm'), (3, 'r3'), (4, 'r4');
select l.k, a, b from l, r where l.k = r.k order by a, b;
select l.k, a, r.k as rk, b from l left join r on l.k = r.k order by a, b;
select l.k, a, r.k as rk, b from l right join r on l.k = r.k order by b, a;
select l.k, a, r.k as rk, b from l full join r on l.k = r.k order by a, b;
select l.k, a, b from l, r where l.k = r.k and b ne 'r1b' order by a, b;
select l.k, a, r.k as rk, b from l left join r on l.k = r.k and b ne 'r1b' order by a, b;
create table c (k num);
create table d (k num);
insert into c values (.), (1);
insert into d values (.), (2);
select * from c, d where c.k = d.k;
create table e (x num);
create table f (y num);
insert into e values (1), (.);
insert into f values (9), (.);
select * from e, f where e.x + f.y = 10;
insert into e values (3);
insert into f values (7);
select * from e, f where e.x + 1 = f.y - 6 order by x;
select * from e left join f on e.x + f.y = 10 order by x;
select * from e full join f on e.x = f.y - 6 order by x, y;
create table none (k num);
select * from l, none where l.k = none.k;
select l.k, a, b from l left join none on l.k = none.k, r where l.k = r.k order by a, b;
create table s (k num, z num);
insert into s values (1, 100), (4, 400), (4, 401);
select l.k, a, b, z from l, r, s where l.k = r.k and r.k = s.k order by a, b, z;
create table e (id num, dno num);
create table g (dno num, f num);
create table h (f num, b char(4));
insert into e values (1, 10), (2, 20);
insert into g values (10, 1), (20, 2);
insert into h values (1, 'x'), (2, 'y');
select e.id * 100 + e.dno as code, f from e, g where e.dno = g.dno and calculated code > 150;
select e.id * 100 + e.dno as code, b from e, g, h where e.dno = g.dno and g.f = h.f and calculated code > 150;
create table mc (k num);
create table md (k num);
insert into mc values (.a), (.b), (.), (1);
insert into md values (.a), (.), (.b), (.b), (2);
select mc.k, md.k as dk from mc, md where mc.k = md.k order by mc.k;
select mc.k, md.k as dk from mc full join md on mc.k = md.k order by mc.k, dk;
create table u (x num);
create table w (y num, z num);
insert into u values (1), (2), (3);
insert into w values (1, 1), (2, 3), (3, 3);
select u.x, v.y, v.z from u, (select y, z from w where y = z) as v where u.x = v.y order by x;
