-- qensql: --no-syntax-check
/* CREATE INDEX defines an index only when every key column exists; a simple index bears
   its column's name; a UNIQUE index over duplicate values is refused with nothing built.
   Rows inserted later are kept in the indexes (a duplicate under a unique index is
   refused). DROP INDEX reports names it does not find and drops the others. */
create table t (id num, x num, s char(4));
insert into t values (1, 10, 'a'), (2, 20, 'b'), (3, 20, 'c');
create index x on t(x);
create index a on t(id);
create index ab on t(id, nosuch, other);
create unique index x2 on t(x, id);
create unique index ux on t(x, s);
create index id on t;
create unique index x on t(x);
create table d (v num);
insert into d values (1), (1);
create unique index v on d(v);
describe table t, d;
select * from t where x = 20;
insert into t values (4, 20, 'b');
insert into t values (5, 20, 'd');
select id from t where x = 20 and s = 'd';
drop index nosuch, x2 from t;
drop index x from t;
describe table t;
/* An index that names one column twice is refused naming the column and the index, as
   is a primary key that does. */
create unique index x2 on t(x, x);
create index xy on t(x, s, x);
create table pk2 (k num, constraint pk primary key (k, k));
%put SQLRC=&SQLRC;
describe table t;
