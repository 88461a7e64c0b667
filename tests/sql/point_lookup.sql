-- qensql: --no-error-stop
/* Point lookups: a WHERE that compares a column having a one-column index with
   constants reads only the records with those keys through the index, one key value
   after another (so the rows of `id in (1, 2, 3)` come in key order, not in the order
   the rows were stored). The whole WHERE still decides each row: another condition
   beside the key, a key that repeats in the table and in the list, a key no row has,
   a missing key, a text longer than its column (only blanks past the column can
   match), an empty table, an index dropped between two statements, and a lookup inside
   a correlated subquery, read again for every outer row. */
create table t (id num, x num, s char(4));
insert into t values (3, 30, 'c'), (1, 10, 'a'), (2, 20, 'b'), (2, 21, 'bb'), (., 99, 'm'), (5, 50, 'e');
create index id on t(id);
create index s on t(s);
select * from t where id in (1, 2, 3);
select * from t where id = 2;
select * from t where id in (3, 2, 2, 7, 3);
select * from t where id = 2 and x > 20;
select * from t where id = 7;
select * from t where id = .;
select * from t where s = 'bb';
select * from t where s in ('c', 'abcdefgh', 'a   ');
select * from t where s = 'abcdefgh';
select count(*) as n, sum(x) as sx from t where id in (1, 5);
create table u (k num, y num);
insert into u values (1, 15), (2, 25), (3, 5);
select k from u where exists (select * from t where t.id = 2 and t.x > u.y) order by k;
create table none (id num);
create index id on none(id);
select * from none where id = 1;
drop index id from t;
select * from t where id in (1, 2, 3);
