-- qensql: --debug 0x4000 --option MSGLEVEL=I
/* The lookup form of IN: `x in (select c from t)` and `x not in (...)`, whose subquery is
   a bare scan of t with an index on exactly c, look each tested value up in the index
   (MSGLEVEL=I names the index, the alias too when t has one, and no subquery step is
   planned). A missing value is a value like any other; a text longer than the column
   matches only when blank past it; a repeated key is found once. Not rewritten: a
   subquery with a WHERE, a correlated one, one with DISTINCT, a column whose only index
   has two key columns, and every statement that changes rows (its subquery reads the
   table before any change). The same queries run again after the indexes are dropped,
   as subqueries: both halves of the listing must be the same. */
create table t (id num, name char(4), w num);
create table o (x num, y char(6));
create table e (id num);
insert into t values (1, 'a', 10), (2, 'b', 20), (2, 'bb', 30), (., 'm', 40), (5, 'abcd', 50);
insert into o values (1, 'o1'), (2, 'bb'), (3, 'abcdef'), (., 'om'), (5, 'a'), (7, 'abcd  '), (10, '');
create index id on t(id);
create index name on t(name);
create index idw on t(id, w);
create index id on e(id);
select * from o where x in (select id from t) order by y;
select * from o where x not in (select id from t) order by y;
select * from o where x in (select id from t as tt) order by y;
select * from o where y in (select name from t) order by y;
select * from o where y not in (select name from t) order by y;
select y, x in (select id from t) as f, x not in (select id from t) as nf from o order by y;
select * from o where x in (select id from e) order by y;
select * from o where x not in (select id from e) order by y;
select o.y, t.name from o, t where o.x = t.w / 10 and t.id in (select id from t as u) order by 1, 2;
select * from o where x in (select id from t where name ne 'a') order by y;
select * from o where x in (select distinct id from t) order by y;
select * from o where x in (select w from t) order by y;
select * from o where exists (select * from t where t.name = o.y and t.id in (select id from t)) order by y;
select * from o where x in (select id from t where t.name = o.y) order by y;
create table d as select * from t;
create index id on d(id);
delete from d where id - 1 in (select id from d);
select * from d order by name;
drop index id from t;
drop index name from t;
drop index id from e;
select * from o where x in (select id from t) order by y;
select * from o where x not in (select id from t) order by y;
select * from o where x in (select id from t as tt) order by y;
select * from o where y in (select name from t) order by y;
select * from o where y not in (select name from t) order by y;
select y, x in (select id from t) as f, x not in (select id from t) as nf from o order by y;
select * from o where x in (select id from e) order by y;
select * from o where x not in (select id from e) order by y;
select o.y, t.name from o, t where o.x = t.w / 10 and t.id in (select id from t as u) order by 1, 2;
