-- qensql: --no-error-stop --debug 0x4000
/* DISTINCT over a join: the WHERE of the duplicate elimination is tested on the joined
   rows, so its comparisons join the inputs (a hash or merge join, not every combination
   of their rows filtered afterwards). A condition that names a CALCULATED column of the
   DISTINCT, or that holds a subquery, stays with the DISTINCT; an OR of comparisons
   between the inputs joins them as it can. join_distinct_loop.sql runs the same
   statements as step-loop joins; both listings must be the same. */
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
