/* Subqueries as parts of their own, and IN, ANY and ALL over summaries by groups and over
   set operations. When the enclosing query stays with the host (it reads a native table,
   or holds a form only the host has), a subquery whose tables are all in the database
   still goes there; a correlated one stays with the host, while an uncorrelated subquery
   inside it may go. IN, ANY and ALL keep the host's meaning: a missing value equals a
   missing value and is smaller than every number, character values are compared without
   trailing blanks and byte by byte. Over a summary by groups the comparison is written into
   the HAVING; over a set operation it is made with each operand and the answers combined.
   Every query is also run on native copies of the same rows, and both listings must be the
   same; the rows are worked out in implicit_subquery_parts_answers.py. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t1(k int, s varchar(20))) by db;
execute (insert into t1 values (1, 'a'), (2, 'x'' or 1=1 --'), (3, 'a\'), (null, 'n'), (6, null),
                               (7, 'b'), (8, 'Bee'), (9, 'bee')) by db;
execute (create table t2(k int, v double precision)) by db;
execute (insert into t2 values (1, 1.5), (1, 2.5), (2, null), (3, 1e-20), (null, 4), (null, 6),
                               (7, 3), (7, 5), (10, 8)) by db;
execute (create table t3(s varchar(10), w int)) by db;
execute (insert into t3 values ('a ', 1), ('BEE', 2), (null, 3), ('b', 4)) by db;
create table n1 like dbl.t1;
insert into n1 select * from dbl.t1;
create table n2 like dbl.t2;
insert into n2 select * from dbl.t2;
create table n3 like dbl.t3;
insert into n3 select * from dbl.t3;
%let SYS_SQL_IP_TRACE=note source;

/* The enclosing query reads a native table: the summary of the subquery goes by itself,
   and SQLXOBS counts the groups the database returned (1, 7 and the missing k). */
select k, s from n1 where k in (select k from dbl.t2 group by k having count(*) > 1) order by k;
%put NATIVE OUTER: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k, s from n1 where k in (select k from n2 group by k having count(*) > 1) order by k;
/* The enclosing query holds SOUNDS-LIKE, which only the host has. */
select k, s from dbl.t1 where s =* 'bi' or k in (select k from dbl.t2 group by k having count(*) > 1) order by k;
%put HOST FORM: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, s from n1 where s =* 'bi' or k in (select k from n2 group by k having count(*) > 1) order by k;
select k from n1 where k > all (select k from dbl.t2 group by k having count(*) > 1) order by k;
select k from n1 where k > all (select k from n2 group by k having count(*) > 1) order by k;
select k, (select max(v) from dbl.t2) as m from n1 order by k;
%put SCALAR: SQLXOBS=&SQLXOBS;
select k, (select max(v) from n2) as m from n1 order by k;
select k from n1 where k in (select k from dbl.t2 except select w from dbl.t3) order by k;
select k from n1 where k in (select k from n2 except select w from n3) order by k;
/* EXISTS of `*`: the database's query selects 1, and only its first row is read. */
select k from n1 where k = 1 or not exists (select * from dbl.t2 a, dbl.t3 b where a.k = b.w) order by k;
%put EXISTS: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k from n1 where k = 1 or not exists (select * from n2 a, n3 b where a.k = b.w) order by k;
select k from n1 where k < 3 and exists (select * from dbl.t2 group by k having count(*) > 1) order by k;
select k from n1 where k < 3 and exists (select * from n2 group by k having count(*) > 1) order by k;
select k from n1 where k > 6 and not exists (select * from dbl.t2 a, dbl.t3 b where a.k = b.w and a.k = 5)
  order by k;
select k from n1 where k > 6 and not exists (select * from n2 a, n3 b where a.k = b.w and a.k = 5)
  order by k;
/* A join of a native table stays with the host; its subquery goes. */
select a.k, b.v from n1 a, dbl.t2 b where a.k = b.k and b.v in (select max(v) from dbl.t2 group by k)
  order by k, v;
%put MIXED JOIN: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select a.k, b.v from n1 a, n2 b where a.k = b.k and b.v in (select max(v) from n2 group by k)
  order by k, v;
/* A correlated subquery stays with the host; the uncorrelated one inside it goes. */
select k from n1 a where exists (select * from dbl.t2 b where b.k = a.k and
  b.v in (select max(v) from dbl.t2 group by k)) order by k;
select k from n1 a where exists (select * from n2 b where b.k = a.k and
  b.v in (select max(v) from n2 group by k)) order by k;
/* The enclosing query's column is read by a subquery inside the subquery: neither is a
   part of its own (the database's text could not name that column), and nothing is tried. */
select k from n1 a where exists (select * from dbl.t2 b where v > 2 and
  exists (select * from dbl.t3 c where c.w = a.k)) order by k;
%put NESTED CORRELATION: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k from n1 a where exists (select * from n2 b where v > 2 and
  exists (select * from n3 c where c.w = a.k)) order by k;
/* The enclosing query's column reaches into the summary: all of it stays with the host. */
select k from n1 a where exists (select * from (select k, count(*) as n from dbl.t2 group by k) g
  where g.k = a.k and n > 1) order by k;
%put CORRELATED: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k from n1 a where exists (select * from (select k, count(*) as n from n2 group by k) g
  where g.k = a.k and n > 1) order by k;

/* IN, ANY and ALL over a summary by groups: the comparison joins the HAVING. A group whose
   maximum is missing matches the missing v; NOT IN keeps what matches no group. */
select k, s from dbl.t1 where k in (select k from dbl.t2 group by k having count(*) > 1) order by k;
%put GROUPED IN: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k, s from n1 where k in (select k from n2 group by k having count(*) > 1) order by k;
select k, s from dbl.t1 where k not in (select k from dbl.t2 group by k having count(*) > 1) order by k;
select k, s from n1 where k not in (select k from n2 group by k having count(*) > 1) order by k;
select k, v from dbl.t2 a where v in (select max(v) from dbl.t2 b group by k) order by k, v;
select k, v from n2 a where v in (select max(v) from n2 b group by k) order by k, v;
select k from dbl.t1 where k in (select count(*) from dbl.t2 group by k) order by k;
select k from n1 where k in (select count(*) from n2 group by k) order by k;
select k from dbl.t1 where k in (select max(k) - 1 from dbl.t2 group by v) order by k;
select k from n1 where k in (select max(k) - 1 from n2 group by v) order by k;
select k, v from dbl.t2 a where v >= all (select avg(v) from dbl.t2 b group by k) order by k, v;
select k, v from n2 a where v >= all (select avg(v) from n2 b group by k) order by k, v;
select k, v from dbl.t2 a where v < any (select min(v) from dbl.t2 b group by k) order by k, v;
select k, v from n2 a where v < any (select min(v) from n2 b group by k) order by k, v;
select k from dbl.t1 where not (k <= any (select min(k) from dbl.t2 group by v)) or k = 9 order by k;
select k from n1 where not (k <= any (select min(k) from n2 group by v)) or k = 9 order by k;
select k, s from dbl.t1 where s in (select s from dbl.t3 group by s having count(*) = 1) order by k;
select k, s from n1 where s in (select s from n3 group by s having count(*) = 1) order by k;
/* A summary of no rows without groups is one row of missing values, which every k but
   the missing one is greater than; with groups it is no row at all, which every k is
   less than or equal to. */
select k from dbl.t1 where k > any (select max(k) from dbl.t2 where v > 100) order by k;
select k from n1 where k > any (select max(k) from n2 where v > 100) order by k;
select k from dbl.t1 where k in (select max(k) from dbl.t2 having count(*) > 100) order by k;
select k from n1 where k in (select max(k) from n2 having count(*) > 100) order by k;
select k from dbl.t1 where k <= all (select max(k) from dbl.t2 where v > 100 group by k) order by k;
select k from n1 where k <= all (select max(k) from n2 where v > 100 group by k) order by k;

/* Over a set operation: in a UNION when in either operand, in an INTERSECT when in both,
   in an EXCEPT when in the first and not in the second; ANY and ALL over a UNION. */
select k from dbl.t1 where k in (select k from dbl.t2 union select w from dbl.t3) order by k;
%put UNION IN: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k from n1 where k in (select k from n2 union select w from n3) order by k;
select k from dbl.t1 where k not in (select k from dbl.t2 intersect select w from dbl.t3) order by k;
select k from n1 where k not in (select k from n2 intersect select w from n3) order by k;
select k from dbl.t1 where k in (select k from dbl.t2 union select w from dbl.t3
  except select k from dbl.t2 where v > 4) order by k;
select k from n1 where k in (select k from n2 union select w from n3
  except select k from n2 where v > 4) order by k;
select k from dbl.t1 where k in (select k from dbl.t2 group by k having count(*) > 1
  union all select w from dbl.t3 where w > 3) order by k;
select k from n1 where k in (select k from n2 group by k having count(*) > 1
  union all select w from n3 where w > 3) order by k;
select k from dbl.t1 where not (k in (select k from dbl.t2 union select w from dbl.t3)) or k = 1 order by k;
select k from n1 where not (k in (select k from n2 union select w from n3)) or k = 1 order by k;
select k from dbl.t1 where k > any (select k from dbl.t2 where v > 4 union all select w from dbl.t3) order by k;
select k from n1 where k > any (select k from n2 where v > 4 union all select w from n3) order by k;
select k from dbl.t1 where k < all (select k from dbl.t2 where k > 2 union select w from dbl.t3 where w > 2) order by k;
select k from n1 where k < all (select k from n2 where k > 2 union select w from n3 where w > 2) order by k;
select k, s from dbl.t1 where s in (select s from dbl.t3 where w < 3 union select s from dbl.t3 where w = 4) order by k;
select k, s from n1 where s in (select s from n3 where w < 3 union select s from n3 where w = 4) order by k;

/* Correlated: the enclosing query's column in the operands' WHERE and in the HAVING; a
   group key computed by the subquery; = ANY and <> ALL are IN and NOT IN. */
select k from dbl.t1 a where k in (select k from dbl.t2 where v > a.k union select w from dbl.t3 where w < a.k)
  order by k;
select k from n1 a where k in (select k from n2 where v > a.k union select w from n3 where w < a.k)
  order by k;
select k from dbl.t1 a where k in (select k from dbl.t2 b group by k having count(*) > a.k - 6) order by k;
select k from n1 a where k in (select k from n2 b group by k having count(*) > a.k - 6) order by k;
select k from dbl.t1 where k in (select k + 1 as j from dbl.t2 group by j having count(*) >= 2) order by k;
select k from n1 where k in (select k + 1 as j from n2 group by j having count(*) >= 2) order by k;
select k from dbl.t1 where k = any (select k from dbl.t2 union select w from dbl.t3) order by k;
select k from n1 where k = any (select k from n2 union select w from n3) order by k;
select k from dbl.t1 where k ne all (select k from dbl.t2 intersect select w from dbl.t3) order by k;
select k from n1 where k ne all (select k from n2 intersect select w from n3) order by k;

/* These stay with the host, with their reasons: EXCEPT ALL keeps a value by how often it
   occurs, and an ordering comparison cannot be split over INTERSECT. */
select k from dbl.t1 where k in (select k from dbl.t2 except all select w from dbl.t3) order by k;
select k from n1 where k in (select k from n2 except all select w from n3) order by k;
select k from dbl.t1 where k > any (select k from dbl.t2 intersect select w from dbl.t3) order by k;
select k from n1 where k > any (select k from n2 intersect select w from n3) order by k;

execute (drop table t1) by db;
execute (drop table t2) by db;
execute (drop table t3) by db;
disconnect from db;
