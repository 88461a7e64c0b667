-- qensql: --no-syntax-check
/* ALTER TABLE changes attributes in place and rebuilds the table for added, dropped or
   lengthened columns, carrying its indexes and constraints over; a refused or failed
   ALTER leaves the table, its indexes and its constraints exactly as they were. */
create table t(id num primary key, x num, s char(4));
insert into t values (1, 10, 'ab'), (2, 20.5, 'cd'), (3, ., 'ef');
create index x on t(x);
create table child(cid num, tid num references t);
insert into child values (100, 1);
/* Added columns: blank and missing in every row. */
alter table t add y char(5), z num;
select * from t;
/* A format changes in place. */
alter table t modify x format=8.2;
select * from t;
/* Refused: the primary key needs id; nothing changes. */
alter table t drop id;
/* A name that does not exist is a note; the rest of the statement runs. */
alter table t drop nosuch;
/* A column constraint on MODIFY is applied on the in-place road too. */
alter table t modify s char(4) not null;
insert into t values (4, 1, ' ', 'q', 1);
insert into t values (5, 1, 'ok', 'q', 1);
/* A constraint the rows break: the whole statement is undone, the added column too. */
alter table t add w num, constraint big check (id > 2);
/* Dropping an indexed column drops its index; the others survive the rebuild. */
create index y on t(y);
alter table t drop x;
describe table t;
/* The foreign key of another table still refers to t after the rebuilds. */
delete from t where id = 1;
alter table t modify s char(10);
describe table constraints t;
select * from t;
/* Shortening a character column cuts what lies past its new length: the statement warns
   once per column that lost characters (c2 loses 'defghij' of the first row and 'jk' of
   the third; c3 holds at most two characters and loses nothing); the rows keep their
   first characters. */
create table cut (c2 char(10), c3 char(10));
insert into cut values ('abcdefghij', 'ab') values ('jk', 'cd') values ('xyzjk', '');
alter table cut modify c2 char(3), c3 char(2);
select * from cut;
