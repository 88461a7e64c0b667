-- qensql: --no-error-stop
/* UPDATE with and without WHERE, several SET columns at once, SET from an expression of
   the row's own columns (the values read before the change: a swap), a WHERE that matches
   nothing, a SET that leaves every value as it was (the rows still count), a value cut to
   its column, and SQLOBS after each. */
create table t (a num, b char(6), c num);
insert into t values (1, 'one', 10) values (2, 'two', 20) values (3, 'three', 30);
update t set c = c + a, b = 'first' where a = 1;
%put sqlobs=&sqlobs;
select * from t;
update t set a = c, c = a;
%put sqlobs=&sqlobs;
select * from t;
update t set a = a * 2 + 1 where b = 'two' or b = 'three';
%put sqlobs=&sqlobs;
select * from t;
update t set b = 'none' where a > 1000;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update t set c = c;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from t;
update t set b = 'longer value';
select * from t;
