-- qensql: --no-syntax-check --lib NX=views:@TMP@
/* Views of a library marked "views not expanded" are read through the view engine's row
   requests: each query on NX.VA lists what the same query lists on the expanded view
   WORK.VA and on the table with the view's WHERE (checked against sqlite3 on the same
   rows). Repeated rows stay repeated; a WHERE the engine cannot take (a function call, a
   calculated column) stays with the host; an empty view, a view in a join with itself,
   in a subquery and under GROUP BY and DISTINCT. */
create table nx.e (id num, sal num, dept char(4));
insert into nx.e values (1, 10, 'A') values (2, 20, 'A') values (3, 30, 'B') values (4, 40, 'A')
  values (5, 20, 'A') values (6, 20, 'B') values (4, 40, 'A');
create view nx.va as select id, sal, sal * 2 as dbl, dept from nx.e where dept = 'A';
create view va as select id, sal, sal * 2 as dbl, dept from nx.e where dept = 'A';
create view nx.vz as select id, sal from nx.e where sal > 1000;
select id, sal from nx.va where id > 1 order by id, sal;
select id, sal from va where id > 1 order by id, sal;
select id, sal from nx.e where dept = 'A' and id > 1 order by id, sal;
select * from nx.va;
select id, dbl from nx.va where mod(id, 2) = 0 order by id;
select id, dbl from nx.va where dbl > 30 and id < 5 order by id;
select id, dbl from va where dbl > 30 and id < 5 order by id;
select sal, count(*) as n from nx.va group by sal order by sal;
select distinct sal from nx.va order by sal;
select id from nx.va where id = 4;
select id from nx.va where dept = 'B';
select * from nx.vz;
select count(*) as n from nx.vz where id > 1;
select a.id, b.id as bid from nx.va a, nx.va b where a.id = b.id and a.sal = 20 order by 1, 2;
select id from nx.e where id in (select id from nx.va where sal < 30) order by id;
select count(*) as n, sum(sal) as total from nx.va;
