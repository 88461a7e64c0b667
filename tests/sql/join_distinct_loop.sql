-- qensql: --no-error-stop --join-method loop
/* The statements of join_distinct.sql as step-loop joins: the listing must be the same. */
create table u (k num, v num);
create table w (k num, m num);
create table z (m num, n char(4));
insert into u values (3, 1), (1, 2), (2, 2), (., 4), (5, 4), (6, 9);
insert into w values (3, 10), (1, 20), (2, 20), (., 40), (5, 40), (7, 70), (1, 20);
insert into z values (10, 'p'), (20, 'q'), (40, 'r'), (40, 's');
select distinct u.v from u, w where u.k = w.k order by 1;
select distinct u.v, w.m from u, w where u.k = w.k and w.m > 10 order by 1, 2;
select distinct u.v, z.n from u, w, z where u.k = w.k and w.m = z.m order by 1, 2;
select distinct u.v + 1 as p from u, w where u.k = w.k and calculated p > 2 order by 1;
select distinct u.v from u, w where u.k = w.k and u.v in (select k from w) order by 1;
select distinct u.v, w.m from u, w where u.k = w.k or u.v * 10 = w.m order by 1, 2;
select count(*) as n from (select distinct u.v from u, w where u.k = w.k);
