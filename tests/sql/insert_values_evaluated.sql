-- qensql: --no-error-stop
/* INSERT ... VALUES whose values are evaluated: function calls, scalar subqueries of
   another table and of the target itself (read as it was before the statement), an
   empty subquery (missing), a column list in another order, constants mixed in, and a
   text longer than its column (cut, with a note, as in a SET clause). Rows checked
   against sqlite3 on the same data. */
create table src (k num, v char(4));
insert into src values (1, 'one') values (2, 'two') values (3, 'six');
create table t (a num, s char(3));
insert into t (s, a) values ('x', 1), (upcase('y'), 2 * 3), ('z', (select max(k) from src));
insert into t values ((select max(a) from t), (select v from src where k = 2));
insert into t values ((select k from src where k > 10), 'e'), (length('abcd'), 'toolong');
select * from t;
/* A subquery of more than one row fails at run time; the statement adds nothing. */
insert into t values ((select k from src), 'm');
select count(*) as n from t;
