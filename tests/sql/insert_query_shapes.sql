-- qensql:
/* INSERT from queries of every shape the planner runs: DISTINCT, ORDER BY, a set
   operation, a join and an inline view. */
create table one (a num, b char(4));
insert into one values (2, 'x') values (1, 'y') values (3, 'z') values (1, 'y');
create table two (a num, b char(4));
insert into two select distinct a, b from one;
insert into two select a, b from one order by a desc;
insert into two select a, b from one where a > 2 union all select a * 10, b from one where a < 2;
insert into two select one.a, x.b from one, (select b from one where a = 3) as x where one.a = 2;
select * from two;
