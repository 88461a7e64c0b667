/* DESCRIBE TABLE writes a CREATE TABLE text that makes an empty table of the same
   columns, the indexes' CREATE INDEX texts, then the integrity constraints as a report
   in name order (a trailing number compares as a number: CK2 before CK10). A primary
   key that other tables refer to lists each referring key under its own number. */
create table p (id num primary key, name char(10) label='Name' format=$12., d num format=date9. informat=date9., amt num format=comma12.2);
create table c (cid num primary key, pid num, q num,
  constraint fk1 foreign key (pid) references p on delete cascade,
  constraint ck2 check (q > 0), constraint ck10 check (q < 100), constraint u1 unique (q));
create table k (a num, b char(3), constraint only check (b ne 'x'));
create table plain (x num);
describe table p;
describe table c, k;
describe table constraints c, p, plain;
describe table dictionary.tables;
describe table dictionary.nosuch;
