-- qensql: --no-error-stop
/* Integrity constraints refuse the rows that break them; the other rows go in. */
create table dept (id num primary key, name char(10) not null);
insert into dept values (1, 'Sales') values (2, 'Research');
insert into dept values (., 'Nobody');
insert into dept values (1, 'Again');
insert into dept values (3, '');
create table emp (n num, dept num, constraint fk foreign key (dept) references dept,
                  constraint pos check (n > 0));
insert into emp values (10, 1);
insert into emp values (11, 9);
insert into emp values (-1, 2);
%put SQLRC=&SQLRC;
select id, name from dept;
select n, dept from emp;
