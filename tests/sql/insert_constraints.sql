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
/* A constraint's MESSAGE= text: after the constraint's own words (NEWLINE, and no
   MSGTYPE=), or in their place (USER). */
create table lim (a num, b num,
                  constraint nn not null (b) message='b is needed',
                  constraint ck check (a < b) message='a must be below b' msgtype=newline,
                  constraint u unique (a) message='a is taken' msgtype=user);
insert into lim values (1, 2);
insert into lim values (3, 1);
insert into lim values (1, 5);
insert into lim values (4, .);
/* A foreign key into its own table. */
create table tree (id num primary key, up num references tree);
insert into tree values (1, .) values (2, 1);
insert into tree values (3, 9);
delete from tree where id = 1;
%put SQLRC=&SQLRC;
select id, name from dept;
select n, dept from emp;
select a, b from lim;
select id, up from tree;
