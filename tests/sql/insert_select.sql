-- qensql: --no-error-stop
/* INSERT ... SELECT over one table: all columns, a column list, calculated values and
   constants, a query in parentheses, a WHERE that keeps no row, and the target read by
   its own statement (its rows are staged first, so rows added are never read back). */
create table src (k num, t char(6));
insert into src values (1, 'one') values (2, 'two') values (3, 'three') values (., 'none');
create table dst (n num, s char(3));
insert into dst select k, t from src where k > 1;
insert into dst (s) select t from src where k = 1;
insert into dst select k * 100, upcase(t) from src where k is not missing;
insert into dst select k, t from src where k > 99;
insert into dst (select k, t from src where k = 2);
insert into dst select k * 3 as m, t from src where calculated m > 6;
insert into dst select 5, 'lit' from src where k = 1;
select * from dst;
insert into src select * from src;
select * from src where t = 'one';
/* Refused: types that do not match and too many columns. */
insert into dst select t, k from src;
insert into dst (n) select k, t from src;
