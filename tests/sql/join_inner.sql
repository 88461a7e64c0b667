-- qensql: --no-error-stop
/* Inner joins by the step-loop join: two and three tables with WHERE conditions across
   them, a cartesian product, a join with an empty side, a condition that is not an
   equality, and INSERT ... SELECT from a join. */
create table emp (id num, name char(8), dept num);
insert into emp values (1, 'Ann', 10) values (2, 'Bob', 20) values (3, 'Cy', 10)
                values (4, 'Dee', 30) values (5, 'Eve', .);
create table dept (dno num, dname char(10), floor num);
insert into dept values (10, 'Sales', 1) values (20, 'Research', 2) values (40, 'Legal', 3);
create table floors (fno num, building char(6));
insert into floors values (1, 'North') values (2, 'South') values (3, 'East');
create table none (k num);

/* Two tables, an equality across them and a condition on one side. */
select name, dname from emp, dept where emp.dept = dept.dno;
select name, dname from emp, dept where emp.dept = dept.dno and floor > 1;

/* Three tables in a chain of joins. */
select name, dname, building from emp, dept, floors
  where emp.dept = dept.dno and dept.floor = floors.fno;

/* INNER JOIN ... ON. */
select e.name, d.dname from emp e inner join dept d on e.dept = d.dno;

/* A cartesian product: every pair once. */
select name, building from emp, floors;
%put sqlobs=&sqlobs;

/* An empty side gives no rows, whichever side it is. */
select * from emp, none;
%put sqlobs=&sqlobs;
select * from none, emp;
%put sqlobs=&sqlobs;

/* Conditions that are not equalities are tested on every pair. */
select a.name, b.name as other from emp a, emp b where a.id < b.id and b.id - a.id <= 1;
select name, dname from emp, dept where emp.dept between dept.dno - 5 and dept.dno + 5
  and dept.dname ne 'Legal';

/* A column calculated from both tables, and a join inside an inline view. */
select id * 100 + dno as code, name from emp, dept where calculated code > 320;
select * from (select name, dname from emp, dept where emp.dept = dept.dno) as v where dname = 'Sales';

/* A missing key matches nothing here: the block's WHERE is tested above the join. */
select name, dname from emp, dept where emp.dept = dept.dno and emp.dept is missing;
%put sqlobs=&sqlobs;

/* INSERT ... SELECT from a join. */
create table staff (who char(8), place char(6));
insert into staff select name, building from emp, dept, floors
  where emp.dept = dept.dno and dept.floor = floors.fno;
%put sqlobs=&sqlobs;
select * from staff;
