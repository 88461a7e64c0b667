-- qensql: --no-syntax-check --lib NX=views:@TMP@
/* UPDATE, DELETE and INSERT on views of a library marked "views not expanded" go to the
   view engine's update driver: the rows changed are those the same statement changes on
   the table with the view's WHERE added (checked with sqlite3); a rewritten or added row
   the view would not show is refused naming the view and changes nothing; a calculated
   column is skipped; a view the engine cannot change through is refused naming it. A
   statement with one refused row changes nothing; INSERT ... SELECT reading the same
   view, a view over the view, a DELETE whose subquery reads the view, and UPDATEs whose
   subqueries read the view, correlated or not. A value given to a calculated column in
   INSERT ... VALUES is refused naming the column and the view, and one given by the query
   of INSERT ... SELECT is refused naming the column (nothing is added). */
create table nx.e (id num, sal num, dept char(4));
insert into nx.e values (1, 10, 'A') values (2, 20, 'A') values (3, 30, 'B') values (4, 40, 'A')
  values (5, 20, 'A') values (6, 20, 'B') values (4, 40, 'A');
create view nx.va as select id, sal, sal * 2 as dbl, dept from nx.e where dept = 'A';
update nx.va set sal = sal + 1 where sal = 20;
update nx.va set dbl = 1 where id = 1;
update nx.va set dept = 'C' where id = 1;
delete from nx.va where id = 4;
delete from nx.va where id = 3;
insert into nx.va (id, sal, dept) values (9, 90, 'B');
insert into nx.va (id, sal, dept) values (8, 80, 'A');
select * from nx.e order by id, sal;
select * from nx.va where sal > 20 order by id;
create view nx.vj as select a.id, b.sal from nx.e a, nx.e b where a.id = b.id;
update nx.vj set sal = 0;
delete from nx.vj;
create view nx.vz as select id, sal from nx.e where sal > 1000;
update nx.vz set sal = 1;
delete from nx.vz;
select count(*) as n, sum(sal) as total from nx.e;
update nx.va set dept = case when id = 2 then 'C' else dept end;
insert into nx.va (id, sal, dept) select id + 10, sal, dept from nx.va;
create view nx.vv as select id, sal from nx.va where sal > 21;
update nx.vv set sal = sal * 10 where id > 10;
delete from nx.va where sal > (select avg(sal) from nx.va);
select * from nx.e order by id, sal;
delete from nx.va;
select * from nx.e order by id;
create table nx.f (id num, sal num, dept char(4));
insert into nx.f values (1, 10, 'A') values (2, 20, 'A') values (3, 30, 'B') values (4, 40, 'A');
create view nx.vf as select id, sal, dept from nx.f where dept = 'A';
update nx.vf a set sal = (select count(*) from nx.vf b where b.id <= a.id);
select * from nx.f order by id;
update nx.vf set sal = (select max(sal) * 10 from nx.vf) where id < 3;
delete from nx.vf where id in (select id from nx.vf where sal < 5);
select * from nx.f order by id;
insert into nx.va values (20, 5, 10, 'A');
insert into nx.va values (21, 5, ., 'A');
insert into nx.va select id + 30, sal, sal * 3, dept from nx.va;
select * from nx.va;
