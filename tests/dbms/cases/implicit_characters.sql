/* A blank character value is missing for the host; a database holds the empty text, blanks
   and NULL apart. Pushed queries say what the host means: IS MISSING and IS NOT NULL of a
   character value, COALESCE over characters. A join of a WORK table with a database table
   reads the database's rows by the keys of the WORK side, a blank key and keys with a
   fraction among them. A LIKE pattern has no escape character unless ESCAPE names one;
   the databases read a backslash as one. A correlated subquery compares character values
   with their case, which a database's cache of subquery answers must not ignore. Every
   query also runs on native copies of the same rows (WORK.NA, WORK.NB): both listings
   must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ta(k int, s varchar(8))) by db;
execute (insert into ta values (1, 'a'), (2, ''), (3, '   '), (4, null), (5, 'b')) by db;
execute (create table tb(k int, s varchar(8), w varchar(8))) by db;
execute (insert into tb values (1, 'a', 'p'), (2, null, 'q'), (3, 'b  ', 'r'), (4, 'x', 't'), (5, '', 's')) by db;
create table na like dbl.ta;
insert into na select * from dbl.ta;
create table nb like dbl.tb;
insert into nb select * from dbl.tb;
execute (create table tx(x double precision, c varchar(4))) by db;
execute (insert into tx values (0.5, 'u'), (1, 'v'), (2.25, 'w'), (5, 'y')) by db;
create table nx like dbl.tx;
insert into nx select * from dbl.tx;
%let SYS_SQL_IP_TRACE=source;

/* Missing: rows 2, 3 and 4 (the empty text, blanks, NULL); not missing: rows 1 and 5. */
select a.k from dbl.ta a, dbl.tb b where a.k = b.k and a.s is missing order by a.k;
select a.k from na a, nb b where a.k = b.k and a.s is missing order by a.k;
select a.k from dbl.ta a, dbl.tb b where a.k = b.k and a.s is not null order by a.k;
select a.k from na a, nb b where a.k = b.k and a.s is not null order by a.k;

/* COALESCE passes over blank values: 1 a, 2 z (both missing), 3 b (from tb), 4 x, 5 b. */
select a.k, coalesce(a.s, b.s, 'z') as c from dbl.ta a, dbl.tb b where a.k = b.k order by a.k;
select a.k, coalesce(a.s, b.s, 'z') as c from na a, nb b where a.k = b.k order by a.k;

/* A join the host does itself reads the database's rows by the keys of the other side.
   Missing keys meet (rows 2, 3, 4 with q and s), 'a' meets p and 'b' meets 'b  ' (r):
   eight rows. */
select s, a.k, b.w from dbl.ta a left join dbl.tb b using (s) order by a.k, b.w;
select s, a.k, b.w from na a left join nb b using (s) order by a.k, b.w;
/* Keys with a fraction never meet an integer column: 0.5 and 2.25 meet nothing (one row
   each), 1 and 5 meet k 1 and 5. */
select a.x, max(a.c) as c, count(b.k) as n from dbl.tx a left join dbl.tb b on a.x = b.k group by a.x;
select a.x, max(a.c) as c, count(b.k) as n from nx a left join nb b on a.x = b.k group by a.x;

/* LIKE: 'a\%' (a backslash, then anything) matches a\b, a\ and a\%; '%\' matches a\ only;
   with ESCAPE '!' the pattern 'a!%' matches the text a% alone. */
execute (create table tl(k int, s varchar(8))) by db;
execute (insert into tl values (1, 'a\b'), (2, 'a\'), (3, 'ab'), (4, 'a%'), (5, 'a\%')) by db;
create table nl like dbl.tl;
insert into nl select * from dbl.tl;
select l.k from dbl.tl l, dbl.tb b where l.k = b.k and l.s like 'a\%' order by l.k;
select l.k from nl l, nb b where l.k = b.k and l.s like 'a\%' order by l.k;
select l.k from dbl.tl l, dbl.tb b where l.k = b.k and l.s like '%\' order by l.k;
select l.k from nl l, nb b where l.k = b.k and l.s like '%\' order by l.k;
select l.k from dbl.tl l, dbl.tb b where l.k = b.k and l.s like 'a!%' escape '!' order by l.k;
select l.k from nl l, nb b where l.k = b.k and l.s like 'a!%' escape '!' order by l.k;

/* IN a subquery compares with case: O'Brien, mIXED and the two missing values of ta (k 1
   to 4) are in tb; Mixed and a\b are not. */
execute (create table tm(k int, c varchar(12))) by db;
execute (insert into tm values (1, 'O''Brien'), (2, 'mIXED'), (3, null), (4, ''), (5, 'Mixed'), (6, 'a\b')) by db;
execute (create table tn(k int, c varchar(12))) by db;
execute (insert into tn values (1, ''), (2, 'mIXED'), (3, 'O''Brien'), (4, 'ab'), (5, 'a'), (6, 'A'), (7, 'x\'), (8, '')) by db;
create table nm like dbl.tm;
insert into nm select * from dbl.tm;
create table nn like dbl.tn;
insert into nn select * from dbl.tn;
select a.k from dbl.tm a, dbl.tn b where a.k = b.k and a.c in (select s.c from dbl.tn s) order by a.k;
select a.k from nm a, nn b where a.k = b.k and a.c in (select s.c from nn s) order by a.k;

execute (drop table tm) by db;
execute (drop table tn) by db;
execute (drop table tl) by db;
execute (drop table ta) by db;
execute (drop table tb) by db;
execute (drop table tx) by db;
disconnect from db;
