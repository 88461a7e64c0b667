-- qensql: --no-error-stop
/* CREATE TABLE AS: the new table takes the query's columns (names, types, lengths,
   labels, formats) and rows; each form is read back with SELECT. */
create table emp (id num, name char(8) label='Name', dept char(3), pay num format=8.2);
insert into emp values (1, 'Ann', 'A', 100) values (2, 'Bob', 'B', 250)
                values (3, 'Cy', 'A', 175) values (4, 'Di', 'C', 90);
create table dept (code char(3), title char(12));
insert into dept values ('A', 'Accounts') values ('B', 'Buying');

/* One table, all columns, and then with WHERE. */
create table copy as select * from emp;
%put SQLOBS=&SQLOBS SQLRC=&SQLRC;
select * from copy;
create table high as select id, name from emp where pay > 100;
select * from high;

/* Calculated columns with labels and formats; the table column keeps its own. */
create table calc as select name, pay * 2 as double label='Twice the pay' format=comma10.1,
                            substr(name, 1, 1) as initial length=1, pay
                       from emp where id <= 2;
select * from calc;

/* A join, a GROUP BY, an ORDER BY (noted: it only orders the rows written). */
create table joined as select e.name, d.title from emp e, dept d where e.dept = d.code;
select * from joined;
create table sums as select dept, count(*) as n, sum(pay) as total format=comma9.2 from emp group by dept;
select * from sums;
create table ordered as select name, pay from emp order by pay desc;
select * from ordered;

/* An empty result makes a table with its columns and no rows. */
create table none as select id, name from emp where id > 100;
%put SQLOBS=&SQLOBS SQLRC=&SQLRC;
select * from none;
insert into none values (9, 'Zed');
select * from none;

/* An existing table is replaced, also when the query reads it: the query sees the
   old rows, the new table replaces the old one at the end. */
create table high as select name from emp where pay < 100;
select * from high;
create table copy as select id, name from copy where id > 2;
%put SQLRC=&SQLRC;
select * from copy;

/* Two columns of one name: the later one is left out. */
create table twice as select id, name, id from emp where id = 1;
%put SQLRC=&SQLRC;
select * from twice;

/* A failing query leaves no table, and keeps the table of that name as it was. */
create table high as select nosuch from emp;
select * from high;
create table nolib.t as select * from emp;
%put SQLRC=&SQLRC;
/* A table that others refer to cannot be replaced: the old one stays, with its rows. */
create table parent (k num primary key, v char(2));
insert into parent values (1, 'a');
create table child (k num references parent);
create table parent as select k, v from parent where k > 5;
%put SQLRC=&SQLRC;
select * from parent;
/* A format written as a width with decimals keeps both. */
create table widths as select id, pay * 2 as twice format=10.1 from emp where id = 1;
select * from widths;
