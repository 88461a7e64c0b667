/* DELETE whose WHERE reads the target again in a correlated subquery: every row is judged
   against the table as the statement found it, not against the rows deleted before it.
   Rows checked with sqlite3 on the same data: the chain x = 10, 20, ..., 60 where each
   row has one 10 below it loses every row but the first (deleting row by row kept every
   other row); exactly two smaller values holds for x = 30 only (row by row took 30 to
   60); through an index on x the same as without; an uncorrelated subquery and a
   WHERE that keeps no row as before. */
create table v (k num, x num);
insert into v values (1, 10) values (2, 20) values (3, 30) values (4, 40) values (5, 50) values (6, 60);
create table w as select * from v;
create table ix as select * from v;
create index x on ix(x);
delete from v as o where exists (select * from v i where i.x = o.x - 10);
select * from v order by k;
delete from w as o where (select count(*) from w i where i.x < o.x) = 2;
select * from w order by k;
delete from ix as o where exists (select * from ix i where i.x = o.x - 10);
select * from ix order by k;
create table u as select * from w;
delete from u where x > (select avg(x) from u);
select * from u order by k;
delete from u as o where exists (select * from u i where i.x = o.x + 1000);
select * from u order by k;
