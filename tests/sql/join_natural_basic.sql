-- qensql: --no-error-stop
/* NATURAL joins: the columns both tables have are the join's equalities and are shown
   once, first, as COALESCE of the two sides; then the right table's other columns, then
   the left table's. */
create table one (k num, a char(3));
insert into one values (1, 'o1') values (2, 'o2') values (3, 'o3');
create table two (k num, b char(3));
insert into two values (2, 't2') values (3, 't3') values (4, 't4');
create table p (k num, m char(2), x num);
insert into p values (1, 'a', 10) values (1, 'b', 11) values (2, 'a', 12);
create table q (m char(2), k num, y num);
insert into q values ('a', 1, 20) values ('b', 2, 21) values ('a', 2, 22);
create table r (k num, z num);
insert into r values (1, 30) values (2, 31);
create table s (zz num);
insert into s values (7) values (8);

/* One common column, and two (in the right table's column order). */
select * from one natural join two;
select * from p natural join q;

/* A select item naming the common column, with and without an alias, and in WHERE. */
select k, a, b from one natural join two;
select k as kk, b from one natural join two where k > 2;

/* Outer joins: the unmatched side's common column comes from the other side. */
select * from one natural left join two;
select * from one natural right join two;
select * from one natural full join two;
select k from one natural full join two order by k;

/* Three tables in a row share k: one column for it. */
select * from p natural join q natural join r;

/* No common column: every pair of rows. */
select * from p natural join s;

/* An inline view on either side offers its items as columns. */
select * from one natural join (select k - 1 as k, b from two) v;
select * from (select k, a from one) u natural left join two;
select count(*) as n from one natural join two;

/* The join in parentheses, inside an inline view, and under the later clauses. */
select * from (one natural join two);
select * from (select * from one natural join two) v where k > 2;
select distinct k from one natural join two;
select k, count(*) as n from one natural left join two group by k;
create table both2 as select * from one natural full join two;
select * from both2 order by k;

/* The common column in WHERE and GROUP BY is the shared column, not one side's. */
select * from one natural right join two where k = 4;
select k, count(*) as n from p natural left join r group by k;
select k, count(*) as n from one natural full join two where k > 1 group by k;
