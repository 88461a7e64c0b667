-- qensql: --no-error-stop
/* UNION ALL of two and three queries: every row of each query in turn, duplicates kept,
   columns paired by position; numbers, missing values and texts of different lengths
   (the result column takes the longest), WHERE in the operands. */
create table parts (id num, name char(6), weight num);
create table tools (id num, title char(14), price num);
create table spares (code num, descr char(3));
insert into parts values (1, 'bolt', 0.5) values (2, 'nut', .) values (3, 'washer', 0.1)
                  values (2, 'nut', .);
insert into tools values (2, 'hammer', 12) values (5, 'spanner of 14c', .) values (., 'unnamed', 3);
insert into spares values (7, 'pin') values (., ' ');
select id, name from parts union all select id, title from tools;
select name, weight from parts union all select title, price from tools union all select descr, code from spares;
select id from parts where weight is missing union all select id from tools where price > 5;
select title, id from tools union all select name, id from parts where id > 5;
select id, name from parts where id > 5 union all select code, descr from spares where code > 100;
select id, weight from parts union all select code, code from spares;
/* A calculated column of the left query names the result column: the right rows keep
   their own values. */
select id * 10 as id10, name from parts union all select id, title from tools;
