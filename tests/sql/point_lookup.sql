-- qensql: --no-error-stop
/* Point lookups: a WHERE that compares a column having a one-column index with
   constants reads only the records with those keys through the index, one key value
   after another (so the rows of `id in (1, 2, 3)` come in key order, not in the order
   the rows were stored). The whole WHERE still decides each row: another condition
   beside the key, a key that repeats in the table and in the list, a key no row has,
   a missing key, a text longer than its column (only blanks past the column can
   match), an empty table, an index dropped between two statements, and a lookup inside
   a correlated subquery, read again for every outer row. A composite index is read by
   key when the WHERE gives constants for every one of its key columns, once per
   combination of their values (so its rows come in key order too); a WHERE that gives
   only its first column, or an OR, reads the whole table. */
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
create table p (a num, b char(4), v num);
insert into p values (2, 'x', 1), (1, 'y', 2), (1, 'x', 3), (1, 'x', 4), (., 'x', 5), (2, 'y', 6), (1, 'xyz', 7), (3, '', 8);
create index ab on p(a, b);
select * from p where a = 1 and b = 'x';
select * from p where b = 'x' and a = 1;
select * from p where a in (2, 1) and b in ('y', 'x');
select * from p where a = 1 and b = 'x' and v > 3;
select * from p where a = . and b = 'x';
select * from p where a = 1 and b = 'xyzzy';
select * from p where a = 1 and b in ('xyzzy', 'y');
select * from p where a = 3 and b = '';
select * from p where a = 1;
select * from p where a = 1 or b = 'x';
