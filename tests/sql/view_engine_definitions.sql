-- qensql: --no-syntax-check --lib NX=views:@TMP@
/* A view of a library whose views the view engine reads has no definition of its own to
   change: ALTER TABLE, CREATE INDEX, constraints and DROP TABLE on it are refused naming
   it, no table of its name is made, and the view reads and drops as before. */
create table nx.e (id num, sal num, dept char(4));
insert into nx.e values (1, 10, 'A') values (2, 20, 'B');
create view nx.va as select id, sal, dept from nx.e where dept = 'A';
alter table nx.va add z num;
alter table nx.va modify sal format=8.2;
alter table nx.va add constraint pk primary key (id);
create index id on nx.va (id);
create unique index id on nx.va (id);
drop index id from nx.va;
describe table nx.va;
drop table nx.va;
select * from nx.va;
select memname, memtype from dictionary.members where libname = 'NX' order by memname;
drop view nx.va;
select * from nx.va;
