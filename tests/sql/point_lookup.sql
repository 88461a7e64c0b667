-- qensql: --no-error-stop
/* Point lookups: a WHERE that compares a column having a one-column index with constants
   reads only the records with those keys through the index, one key value after another
   (so the rows of `id in (1, 2, 3)` come in key order, not in the order the rows were
   stored). The whole WHERE still decides each row: another condition beside the key, a
   key that repeats in the table and in the list, a key no row has, a missing key, a text
   longer than its column (only blanks past the column can match), an empty table, an
   index dropped between two statements, and a lookup inside a correlated subquery, read
   again for every outer row. A composite index is read by key when the WHERE gives
   constants for every one of its key columns, once per combination of their values (so
   its rows come in key order too); a WHERE that gives only its leading column reads that
   part of the index, and a bound on the next (numeric) key column narrows it; a bound on
   a column that does not lead the index, or an OR, reads the whole table. Ranges of a
   one-column index closed on both sides are read through it: BETWEEN (its bounds in
   either order), two bounds, a range no key is in; one bound alone (k > 2, 3 < k,
   k >= 3, k < 3, where a missing value is below every number so its row comes too, and
   one beside another condition) holds more than an eighth of the table's keys here and
   reads all of it (k > 10, which no key is in, is read through the index). The
   same statements after the index is dropped give the same rows in stored order. */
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
select * from p where a = 1 and b > 'x';
create table c (a num, b num, v num);
insert into c values (1, 5, 1), (1, 2, 2), (2, 1, 3), (1, ., 4), (1, 9, 5), (2, 2, 6);
create index ab on c(a, b);
select * from c where a = 1;
select * from c where a = 1 and b > 2;
select * from c where a = 1 and b <= 5;
select * from c where a = 1 and b between 2 and 5;
select * from c where b > 2;
create table r (k num, w num, s char(3));
insert into r values (5, 1, 'e'), (1, 2, 'a'), (3, 3, 'c'), (., 4, 'm'), (2, 5, 'b'), (4, 6, 'd'), (3, 7, 'c2'), (-1, 8, 'n');
create index k on r(k);
select * from r where k > 2;
select * from r where 3 < k;
select * from r where k >= 3;
select * from r where k < 3;
select * from r where k between 2 and 4;
select * from r where k between 4 and 2;
select * from r where k > 2 and k < 5;
select * from r where k > 2 and w > 3;
select * from r where k > 10;
drop index k from r;
select * from r where k > 2;
select * from r where 3 < k;
select * from r where k >= 3;
select * from r where k < 3;
select * from r where k between 2 and 4;
select * from r where k between 4 and 2;
select * from r where k > 2 and k < 5;
select * from r where k > 2 and w > 3;
select * from r where k > 10;
