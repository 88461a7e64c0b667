-- qensql: --no-error-stop
/* Calculated select items without a name over joins whose WHERE or ON holds a
   condition: each input delivers the columns the calculation reads (qualified or not,
   one side or both, a self-join, an outer join's COALESCE, three tables, an ORDER BY
   on the result), as it does for named items. */
create table emp (id num, name char(8), dept num, pay num);
insert into emp values (1, 'Ann', 10, 100) values (2, 'Bob', 20, 80) values (3, 'Cy', 10, 90)
                values (4, 'Dee', 30, 70);
create table dept (dno num, dname char(10), floor num);
insert into dept values (10, 'Sales', 1) values (20, 'Research', 2) values (40, 'Legal', 3);
create table floors (fno num, building char(6));
insert into floors values (1, 'North') values (2, 'South');

select name, floor * 10 + dno from emp, dept where dept = dno;
select e.name, d.floor * 100 from emp e, dept d where e.dept = d.dno and e.pay > 80;
select e.name, e.pay / d.floor from emp e inner join dept d on e.dept = d.dno;
select a.name, a.pay + b.pay from emp a, emp b where a.dept = b.dept and a.id < b.id;
select e.name, coalesce(d.floor, 0) * 2, upcase(d.dname)
  from emp e left join dept d on e.dept = d.dno;
select e.name, f.building, e.pay - d.floor, e.pay - d.floor as rest
  from emp e, dept d, floors f where e.dept = d.dno and d.floor = f.fno order by 3 desc;
