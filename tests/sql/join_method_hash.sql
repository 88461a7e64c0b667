-- qensql: --join-method hash --debug 0x4000
/* The join-method override asking for hash joins: an inner equijoin is a hash join and
   its note says so (note 345); a join without an equality is a step-loop join (the note
   says the hash join was not had, and the note that it makes every combination once per
   statement); an outer join is planned as without the override (a merge join), with no
   note; a statement holds at most four hash joins, so the fifth of a six-table chain is a
   merge join and its note says so (rows: only k = 2 is in all six tables, once in each but d,
   which holds it twice, so two rows). */
create table l (k num);
create table r (k num);
insert into l values (1), (2);
insert into r values (2), (3);
select l.k from l, r where l.k = r.k;
select l.k, r.k as rk from l, r order by 1, 2;
select l.k, r.k as rk from l left join r on l.k = r.k order by 1;
create table c (k num); create table d (k num); create table e (k num); create table f (k num);
insert into c values (2); insert into d values (2) values (2);
insert into e values (2); insert into f values (2) values (5);
select l.k from l, r, c, d, e, f where l.k = r.k and r.k = c.k and c.k = d.k and d.k = e.k and e.k = f.k;
