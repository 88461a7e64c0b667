/* INSERT ... SELECT whose query holds subqueries (IN, EXISTS, correlated, scalar in the
   select list, NOT IN with arithmetic, ALL), INSERT ... SET with a scalar subquery, and
   an IN subquery whose select item is an unnamed expression over a join, in a query and
   in an INSERT. T2 = (1,2), (3,4); T3 = 2, 4, 5.
   Expected rows added, in order:
   k in (select x+1 from t2)                        2 4
   exists (... t2.x + 1 = t3.k)                     2 4
   (select max(x) from t2) for each row of t3       3 3 3
   k + min(x) where k not in (select y from t2)     6   (only k = 5 qualifies)
   k > all (select y from t2 where y < 4)           4 5
   set k = (select min(y) from t2) * 10             20
   Queries: k in (select a.x+1 from t2 a, t2 b) gives 2 4; a.x+b.y over the join is
   3 5 5 7, so k in it gives 5; the last INSERT adds 2 4; 13 rows in all. */
create table t2 (x num, y num);
insert into t2 values (1,2) values (3,4);
create table t3 (k num);
insert into t3 values (2) values (4) values (5);
create table t4 (k num);
insert into t4 select k from t3 where k in (select x+1 from t2);
insert into t4 select k from t3 where exists (select * from t2 where t2.x + 1 = t3.k);
insert into t4 select (select max(x) from t2) from t3;
insert into t4 select k + (select min(x) from t2) from t3 where k not in (select y from t2);
insert into t4 select k from t3 where k > all (select y from t2 where y < 4);
insert into t4 set k = (select min(y) from t2) * 10;
select * from t4;
select k from t3 where k in (select a.x+1 from t2 a, t2 b);
select k from t3 where k in (select a.x+b.y from t2 a, t2 b);
select (select a.x+1 from t2 a, t2 b where b.y = 99) as none from t3;
insert into t4 select k from t3 where k in (select a.x+1 from t2 a, t2 b);
select count(*) as n from t4;
