-- qensql: --no-error-stop
/* Comparisons with ANY and ALL subqueries: ANY stops at the first true comparison, ALL
   at the first false one; ANY over no rows is false, ALL over no rows is true; a
   correlated ANY, and ANY as a select item. */
create table one (a num, b char(8));
create table two (a num, c char(4));
insert into one values (1, 'x') values (2, 'y') values (3, 'z') values (., 'm') values (1, 'w');
insert into two values (1, 'p') values (3, 'q') values (3, 'r');
select b from one where a > any (select a from two);
select b from one where a >= all (select a from two);
select b from one where a < all (select a from two where a > 5);
select b from one where a = any (select a from two where a > 5);
select b from one where a = any (select a from two where two.a = one.a);
select b, a > any (select a from two) as gt from one;
/* ANY and ALL among a join's conditions beside its join key and a condition on one
   input, with a computed column of that input, under each join method (these failed with
   an internal inconsistency: the subquery's parent was the condition list that the join
   had regrouped and freed). Rows worked out: p joined with q on p.k = q.x gives
   (p 2 0.25, q 3 2) and (p 3 3, q 4 3); p.k <> p.x drops the second; 2 < any of q.k
   (3, 4) holds, 2 >= all does not; so one row n = 1.25, then none; without p.k <> p.x,
   p.k < all of (3, 4) keeps k = 2 and not k = 3: again n = 1.25. */
create table p (k num, x num);
create table q (k num, x num);
insert into p values (2, 0.25) values (3, 3) values (., 1);
insert into q values (3, 2) values (4, 3);
select p.x + 1 as n from q, p where q.x = p.k and p.k <> p.x and p.k < any (select k from q);
select p.x + 1 as n from q, p where q.x = p.k and p.k <> p.x and p.k >= all (select k from q);
select p.x + 1 as n from q, p where q.x = p.k and p.k < all (select k from q) order by n;
