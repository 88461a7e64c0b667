/* Names and numbers the database would read otherwise: a column of a view written into
   the query is written as what it stands for, never by a name no block of the text
   defines (SQLite reads a quoted name it cannot find as a text); a select item used in
   HAVING is its computation; the operand of a unary minus keeps its parentheses; a
   number SQLite computes for a set operation is not compared as the text of its digits.
   Every query also runs on a native copy of the same rows (WORK.NA): both listings must
   be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ta(k int, x double precision, c varchar(4))) by db;
execute (insert into ta values (1, 0.1, 'a'), (2, 2, 'b'), (3, -4, 'c')) by db;
create table na like dbl.ta;
insert into na select * from dbl.ta;
%let SYS_SQL_IP_TRACE=source;

/* The three values of x: -4, 0.1, 2 (ascending), then descending. */
create view sv1 as select i.x as v1, count(distinct i.c) as v2 from dbl.ta i group by i.x;
create view nv1 as select i.x as v1, count(distinct i.c) as v2 from na i group by i.x;
select v.v1 from sv1 as v order by 1;
select v.v1 from nv1 as v order by 1;
create view sv2 as select i.c as v2, i.x as v3 from dbl.ta i where exists (select * from dbl.ta s where s.k = i.k);
create view nv2 as select i.c as v2, i.x as v3 from na i where exists (select * from na s where s.k = i.k);
select v.v3 from sv2 as v order by v.v3 desc;
select v.v3 from nv2 as v order by v.v3 desc;
/* MIN(0) is 0 in every group, never above 0.1: no group. */
create view sv3 as select i.x as v1, min(0) as v2 from dbl.ta i group by i.x;
create view nv3 as select i.x as v1, min(0) as v2 from na i group by i.x;
select v.v1 from sv3 as v where 0.1 < v.v2 order by 1;
select v.v1 from nv3 as v where 0.1 < v.v2 order by 1;

/* -(x + k): -1.1, -4, 1; with x: -4, -1.1, 0.1, 1, 2 (-4 once). 0.1 is a value of x:
   nothing is left of the EXCEPT. */
select -(x + k) as m from dbl.ta union select x from dbl.ta;
select -(x + k) as m from na union select x from na;
select 0.1 as z from dbl.ta except select x from dbl.ta;
select 0.1 as z from na except select x from na;

/* The largest c of each group, used outside the inline view: the group of the missing c
   (k 3) has none; a, b, zz and '  a' are left. */
execute (create table tc(k int, c varchar(8))) by db;
execute (insert into tc values (1, 'a'), (2, 'zz'), (3, null), (4, 'b'), (5, 'a  '), (6, '  a')) by db;
create table nc like dbl.tc;
insert into nc select * from dbl.tc;
select v.v1 from (select i.c as v1, max(i.c) as v2 from dbl.tc i group by i.c) as v where v.v2 is not missing;
select v.v1 from (select i.c as v1, max(i.c) as v2 from nc i group by i.c) as v where v.v2 is not missing;

drop view sv1, nv1, sv2, nv2, sv3, nv3;
execute (drop table tc) by db;
execute (drop table ta) by db;
disconnect from db;
