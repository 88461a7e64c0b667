-- qensql: --no-error-stop
/* OUTER UNION keeps the columns of both queries side by side, each row carrying missing
   values (or blanks) for the columns of the other; with CORR the columns of the same
   name share one result column. Two and three queries, texts of different lengths and
   missing values. */
create table parts (id num, name char(6), weight num);
create table tools (id num, name char(14), price num);
create table spares (id num, name char(3), price num);
insert into parts values (1, 'bolt', 0.5) values (2, 'nut', .);
insert into tools values (2, 'hammer', 12) values (., 'spanner of 14c', .);
insert into spares values (7, 'pin', 0.25);
select id, name from parts outer union select id, name, price from tools;
select id, name from parts outer union select name from tools outer union select price, id from spares;
select id, name, weight from parts outer union corr select name, price, id from tools;
select name, weight from parts outer union corr select id, price from tools
  outer union corr select name, price from spares;
select id from parts where weight > 0 outer union corr select id from tools where id is missing;
/* The third query's columns renamed to the result's names join their columns. */
select id, weight from parts outer union corr select id, price from tools
  outer union corr select price as weight, id from spares;
