-- qensql: --join-method hash --debug 0x4000
/* The join-method override asking for hash joins: an inner equijoin is a hash join and
   its note says so (note 345); a join without an equality is a step-loop join (note
   307, and the note that it makes every combination once per statement); an outer join
   is planned as without the override (a merge join), with no note. */
create table l (k num);
create table r (k num);
insert into l values (1), (2);
insert into r values (2), (3);
select l.k from l, r where l.k = r.k;
select l.k, r.k as rk from l, r order by 1, 2;
select l.k, r.k as rk from l left join r on l.k = r.k order by 1;
