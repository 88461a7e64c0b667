/* Set operations on a DBMS library: a UNION, EXCEPT or INTERSECT (and their ALL forms)
   whose operands one database can run goes to it as one compound SELECT, which orders the
   rows as the host delivers them: sorted by every column, missing values first, after the
   query's own ORDER BY. What the database would decide otherwise stays with the host:
   character columns compared with their trailing blanks or a collation, rows of UNION ALL
   tied on the ORDER BY keys, CORRESPONDING, EXCEPT ALL and INTERSECT ALL where the
   database has none. Every query is also run on native copies (WORK.N1 to WORK.N3), and
   both listings must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table s1(k int, v double precision, s varchar(8))) by db;
execute (insert into s1 values (3, 1, 'a'), (1, 2, 'a  '), (null, 5, 'Bee'), (1, 2, 'b'), (2, null, null),
                               (3, 0, 'bee'), (4, 1, 'x'), (-1, 1e-20, 'y')) by db;
execute (create table s2(k int, v double precision, s varchar(8))) by db;
execute (insert into s2 values (2, null, 'a'), (9, 9, 'bee'), (1, 2, 'a'), (null, 4, null), (3, 1, 'b  '),
                               (3, 1, 'z'), (0, 1, 'Bee'), (-1, 1e-20, 'y'), (8, 8, '   ')) by db;
execute (create table s3(k int, v double precision)) by db;
execute (insert into s3 values (9, 9), (null, 4), (7, 7), (3, 1)) by db;
create table n1 like dbl.s1;
insert into n1 select * from dbl.s1;
create table n2 like dbl.s2;
insert into n2 select * from dbl.s2;
create table n3 like dbl.s3;
insert into n3 select * from dbl.s3;
%let SYS_SQL_IP_TRACE=note source;

/* The whole query goes: its rows sorted by every column, a missing value equal to a
   missing value and sorted first. */
select k, v from dbl.s1 union select k, v from dbl.s2;
%put UNION: SQLXOBS=&SQLXOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, v from n1 union select k, v from n2;
select k, v from dbl.s1 except select k, v from dbl.s2;
select k, v from n1 except select k, v from n2;
select k, v from dbl.s1 intersect select k, v from dbl.s2;
select k, v from n1 intersect select k, v from n2;
select v, k from dbl.s1 union select v, k from dbl.s2 order by k desc;
select v, k from n1 union select v, k from n2 order by k desc;
select k, v from dbl.s1 union select k, v from dbl.s2 order by 2;
select k, v from n1 union select k, v from n2 order by 2;
/* An ORDER BY key outside the select list is a column the host adds to the set
   operation: the database would not deliver it, so the operands go one by one. */
select k, v from dbl.s1 union select k, v from dbl.s2 order by k + v, k, v;
select k, v from n1 union select k, v from n2 order by k + v, k, v;

/* The ALL forms count the rows: EXCEPT ALL keeps a row as often as it is in the first
   operand more than in the second, INTERSECT ALL as often as it is in both. SQLite has
   neither, and the host does them there. */
select k, v from dbl.s1 except all select k, v from dbl.s2;
%put EXCEPT ALL: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, v from n1 except all select k, v from n2;
select k from dbl.s1 intersect all select k from dbl.s2;
select k from n1 intersect all select k from n2;

/* UNION ALL keeps its rows as they come; ordered by all its columns it goes, ordered by
   some of them the rows tied on those would come in the database's order, and it stays
   with the host. */
select k, v from dbl.s1 union all select k, v from dbl.s2 order by k, v desc;
select k, v from n1 union all select k, v from n2 order by k, v desc;
select k, v from dbl.s1 union all select k, v from dbl.s3 order by k;
%put UNION ALL: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, v from n1 union all select k, v from n3 order by k;

/* Nested set operations, operands that are joins and filters, and a set operation under
   the host's summary. */
select k from dbl.s1 union (select k from dbl.s2 except select k from dbl.s3);
select k from n1 union (select k from n2 except select k from n3);
select a.k, b.v from dbl.s1 a, dbl.s2 b where a.k = b.k and a.v = b.v intersect select k, v from dbl.s3 where k > 0;
select a.k, b.v from n1 a, n2 b where a.k = b.k and a.v = b.v intersect select k, v from n3 where k > 0;
select a.k, b.v from dbl.s1 a, dbl.s2 b where a.k = b.k union select k, v from dbl.s3 where k > 0;
select a.k, b.v from n1 a, n2 b where a.k = b.k union select k, v from n3 where k > 0;
select count(*) as c, sum(k) as t from (select k from dbl.s1 union select k from dbl.s2);
%put UNDER A SUMMARY: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select count(*) as c, sum(k) as t from (select k from n1 union select k from n2);
select count(*) as c, count(s) as n from (select s from dbl.s1 union select s from dbl.s2);
select count(*) as c, count(s) as n from (select s from n1 union select s from n2);
select k from dbl.s1 union select k from dbl.s2 intersect select k from dbl.s3;
select k from n1 union select k from n2 intersect select k from n3;
(select k from dbl.s1 union select k from dbl.s2) intersect select k from dbl.s3;
(select k from n1 union select k from n2) intersect select k from n3;
select k from dbl.s1 except select k from dbl.s2 except select k from dbl.s3;
select k from n1 except select k from n2 except select k from n3;
select k from dbl.s1 union all select k from dbl.s2 union all select k from dbl.s3 where k > 3;
select k from n1 union all select k from n2 union all select k from n3 where k > 3;
select k from dbl.s1 where k in (select k from dbl.s2 except select k from dbl.s3) order by k;
select k from n1 where k in (select k from n2 except select k from n3) order by k;

/* The host gives the rows of a DISTINCT operand of UNION ALL sorted, which the database
   cannot be asked for inside the set operation: the DISTINCT goes alone, and the host
   does the UNION ALL. */
select distinct k from dbl.s1 union all select k from dbl.s3;
select distinct k from n1 union all select k from n3;

/* Character values: the host ignores trailing blanks and compares and orders bytes
   ('Bee' before 'a', 'bee' apart from 'Bee', blanks equal to a missing value). The databases pad, case or collate
   otherwise, so a set operation that compares or orders character columns writes them
   by their trimmed bytes. A set operation with a native table, and one by
   CORRESPONDING, stay with the host. */
select s from dbl.s1 union select s from dbl.s2;
%put CHARACTERS: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select s from n1 union select s from n2;
select s from dbl.s1 except select s from dbl.s2;
select s from n1 except select s from n2;
select s, k from dbl.s1 intersect select s, k from dbl.s2;
select s, k from n1 intersect select s, k from n2;
select s, k from dbl.s1 union all select s, k from dbl.s2;
select s, k from n1 union all select s, k from n2;
select s, k from dbl.s1 union all select s, k from dbl.s2 order by s desc, k;
select s, k from n1 union all select s, k from n2 order by s desc, k;
select s, count(*) as c from dbl.s1 group by s union select s, 1 from dbl.s2;
select s, count(*) as c from n1 group by s union select s, 1 from n2;
select k, v from dbl.s1 except select k, v from n3;
%put NATIVE: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, v from n1 except select k, v from n3;
select k, v from dbl.s1 union corresponding select v, k from dbl.s2;
select k, v from n1 union corresponding select v, k from n2;

execute (drop table s1) by db;
execute (drop table s2) by db;
execute (drop table s3) by db;
disconnect from db;
