-- qensql: --no-error-stop --no-syntax-check
/* SET targets are bound to the target's columns by name, any case. A refused UPDATE
   changes nothing: each one below is followed by a read-back showing the rows as they
   were (x 1, 2; y 10, 20; c one, two). Refused: a name the table lacks, a character value
   for a numeric column, a number for a character column, a column set twice (in any
   case), and a statement with several faults at once. Accepted: names in another case,
   an aliased target, a subquery value, and a value longer than its column (cut, note). */
create table a (x num, y num, c char(3));
insert into a values (1, 10, 'one'), (2, 20, 'two');
update a set nosuch = 99;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
update a set y = 'abc';
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update a set c = 7;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update a set y = 5, y = 6;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update a set y = 5, x = 1, Y = 6;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update a set c = x || 'q', nosuch = 1, other = 2;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
/* Accepted forms. Expected after them: x 1 y 11 c 'abc' ('abcdef' cut to 3);
   x 2 y 7 (the largest k of b) c 'two'; then through the alias: y of x = 2 becomes 0. */
create table b (k num);
insert into b values (7), (3);
update a set Y = y + 1, C = 'abcdef' where X = 1;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update a set y = (select max(k) from b) where x = 2;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
update a as t set y = 0 where t.x = 2;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
/* INSERT ... SET reports the same mismatches, naming the column, and adds no row. */
insert into a set x = 'q', c = 5;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
