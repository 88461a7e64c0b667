-- qensql: --no-syntax-check
/* CREATE TABLE: every column form, formats that do not suit the type, LIKE clauses,
   each integrity constraint kind, and the failures of a definition. */
create table every (c1 char(10) label='Char ten' format=$12. informat=$10.,
                    c2 char, c3 varchar(20), c4 character varying(3),
                    n1 num format=8.2, n2 integer, n3 smallint, n4 decimal(8,2), n5 numeric,
                    n6 float, n7 real, n8 double precision, d1 date, d2 date format=yymmdd10.);
%put SQLRC=&SQLRC;

/* A format or informat of the wrong kind is noted and not applied. */
create table fmts (n num format=$10., c char(4) format=8.2, m num informat=$5., k char(2) informat=4.);
%put SQLRC=&SQLRC;

/* LIKE: the columns of other tables, the first definition of a name wins. */
create table a (p num, q char(5));
create table b (p char(3), r num);
create table copy1 like a;
create table copy2 (like a, z num);
create table copy3 (like a, like b);
%put SQLRC=&SQLRC;
/* A definition after LIKE changes the column it names; the type cannot change. */
create table copy4 (like a, p num format=5.1 label='Pee');
create table copy5 (like a, p char(20));
%put SQLRC=&SQLRC;
create table copy6 (like nosuch);
%put SQLRC=&SQLRC;

/* Integrity constraints, as column constraints and as table constraints. */
create table parent (k num primary key, u char(4) unique, w num not null check (w > 0));
create table child1 (id num, pk num references parent on delete set null on update cascade,
                     constraint c_id unique (id), constraint c_nn not null (pk));
create table child2 (a num, b num, constraint fk foreign key (a) references parent (k)
                     on delete restrict message='No such parent' msgtype=user,
                     constraint ck check (a < b) message='a must be below b' msgtype=newline);
create table child3 (a num, constraint pk2 primary key (a));
%put SQLRC=&SQLRC;

/* Constraints that cannot be made: the table is not created. */
create table bad1 (x num, constraint q check (x in (select k from parent)));
create table bad2 (x num check (x in (select k from parent)));
create table bad3 (x num references nosuch);
create table bad4 (x num, constraint u unique (y));
%put SQLRC=&SQLRC;

/* Definitions the table cannot take, each named in its message: the table is not created. */
create table dup (x num, X num);
create table dup2 (like a, q char(8), Q char(9));
create table bad5 (x num, constraint q check (y > 0));
create table bad6 (x num check (x > z));
create table bad7 (k num primary key, constraint pk2 primary key (k));
create table bad8 (k num, constraint c1 unique (k), constraint c1 check (k > 0));
create table bad9 (a num references copy1);
create table bad10 (a num, b num, constraint fk2 foreign key (a, b) references parent);
create table bad11 (a char(3) references parent);
%put SQLRC=&SQLRC;
/* A foreign key may refer to its own table, before or after its primary key. */
create table tree1 (id num primary key, up num references tree1);
create table tree2 (up num references tree2, id num primary key);
create table tree3 (id num, up num, constraint up foreign key (up) references work.tree3,
                    constraint id primary key (id));
%put SQLRC=&SQLRC;

/* A table that exists already, and a library that does not. */
create table a (x num);
create table nolib.t (x num);
%put SQLRC=&SQLRC;

/* Character lengths a column cannot hold are refused naming the column, in CREATE TABLE
   and ALTER TABLE ADD; a fraction is cut toward zero. */
create table len0 (x char(0));
create table len_big (a num, x char(40000));
create table len_frac (w char(2.7), m char(32767));
describe table len_frac;
alter table len_frac add z char(0);
%put SQLRC=&SQLRC;

/* A table is never made beside a view of its name, nor a view beside such a table (the
   view would be read in the table's place): CREATE TABLE, CREATE TABLE AS and CREATE
   VIEW are refused naming the member, and what was there still reads. A view replaces a
   view and a table a table, as before. */
create table base (k num);
insert into base values (1) values (2);
create view shown as select k from base where k > 1;
create table shown (z num);
create table shown as select k from base;
create table kept as select k from base;
create view kept as select k * 10 as k10 from base;
%put SQLRC=&SQLRC;
select * from shown;
select * from kept;
create view shown as select k * 100 as k100 from base;
select * from shown;
/* A column name the table cannot hold is refused naming it and the table, in CREATE
   TABLE and CREATE TABLE AS alike. */
create table badname ('weird name'n num, y num);
create table badname2 as select 1 as '1x'n from copy1;
%put SQLRC=&SQLRC;
