-- qensql: --no-error-stop --lib L=@TMP@
/* Name literals as table names. A name literal that is a plain name ('ab'n, "cd"n)
   names that table in every statement. A library holds only plain names (letters,
   digits and underscores, up to 32 characters, not beginning with a digit), so a name
   literal with a blank or another character is refused by every statement with an
   error that names the table (CREATE, CREATE TABLE AS, CREATE VIEW, INSERT, UPDATE,
   DELETE, SELECT, CREATE INDEX, ALTER, DESCRIBE and DROP); nothing is created, and
   the statements next to it run. */
create table "my table"n (x num);
insert into "my table"n values (1);
select * from "my table"n;
select m.x from "my table"n as m where m.x = 1;
drop table "my table"n;
create table one (x num);
insert into one values (1);
create table "x y"n as select * from one;
update "x y"n set x = 2;
delete from "x y"n;
create view "v w"n as select * from one;
create index i on "x y"n(x);
alter table "x y"n add z num;
describe table "x y"n;
select * from one, "x y"n;
select x from one;
create table l.'a-b'n (x num);
insert into l.'a-b'n values (2);
select * from l.'a-b'n;
create table "ab"n (x num);
insert into 'ab'n values (3);
select x from "AB"n;
drop table 'ab'n;
create table l."cd"n (x num);
insert into l.cd values (4);
select * from l.'cd'n;
drop table l."cd"n;
select memname from dictionary.tables where libname in ('WORK', 'L');
