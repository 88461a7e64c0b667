-- qensql: --no-error-stop
/* Outer joins by the step-loop join: LEFT, RIGHT and FULL with unmatched rows on each
   side (missing values in the other side's columns), an empty side, an ON condition
   that is not an equality, an ON that refuses every pair, and a UNION JOIN. */
create table l (k num, a char(3));
insert into l values (1, 'l1') values (2, 'l2') values (3, 'l3') values (5, 'l5');
create table r (k num, b char(3));
insert into r values (2, 'r2') values (3, 'r3') values (4, 'r4') values (6, 'r6');
create table none (k num, c char(3));

select l.k, a, r.k as rk, b from l left join r on l.k = r.k;
select l.k, a, r.k as rk, b from l right join r on l.k = r.k;
select l.k, a, r.k as rk, b from l full join r on l.k = r.k;

/* The other side is empty: every preserved row, the missing side blank or missing. */
select * from l left join none on l.k = none.k;
select * from none right join l on l.k = none.k;
select * from l full join none on l.k = none.k;
select * from none full join r on none.k = r.k;
select * from none left join l on none.k = l.k;
%put sqlobs=&sqlobs;

/* A range in ON: each left row meets every right row within one of it. */
select l.k, a, r.k as rk, b from l left join r on r.k between l.k - 1 and l.k + 1;

/* An ON condition that refuses every pair: each row once, the other side missing. */
select l.k, a, r.k as rk, b from l full join r on l.k = r.k + 100;
%put sqlobs=&sqlobs;

/* A UNION JOIN pairs no rows: each row of either table once. */
select l.k, a, r.k as rk, b from l union join r;
%put sqlobs=&sqlobs;

/* A condition on one side in ON keeps the unmatched rows; in WHERE it drops them. */
select l.k, a, b from l left join r on l.k = r.k and b ne 'r3';
select l.k, a, b from l left join r on l.k = r.k where b ne 'r3';

/* A left join feeding a further join. */
select l.k, a, b, c from l left join r on l.k = r.k, none;
%put sqlobs=&sqlobs;
