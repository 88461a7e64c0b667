-- qensql: --no-syntax-check
-- log-may-hold: host service failed with code (for now: a missing table still reaches the log as a raw host code)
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

/* A table that exists already, and a library that does not. */
create table a (x num);
create table nolib.t (x num);
%put SQLRC=&SQLRC;
