-- qensql: --option DBIDIRECTEXEC=yes
/* Statements sent whole to the database give the host's answers where SQL's rules differ
   from the host's: a join matches missing keys; a comparison used as a value is 1 or 0,
   never NULL; character values compare without their trailing blanks and with their case
   (MariaDB's collation ignores case); their order is the database's collation, so
   ordering comparisons of character values stay with the host. Each table the database
   makes, and each DELETE it runs, is repeated by the host on native copies of the same
   rows (WORK.NA, WORK.NB): both listings must be the same. Under the NOTE trace a text
   that cannot be written says why. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ta(k int, s varchar(8))) by db;
execute (insert into ta values (1, 'a '), (2, 'Bee'), (null, 'x'), (3, null), (4, 'bee'), (5, 'a')) by db;
execute (create table tb(k int, w varchar(8))) by db;
execute (insert into tb values (1, 'p'), (null, 'q'), (5, 'r'), (6, 'bee  ')) by db;
create table na like dbl.ta;
insert into na select * from dbl.ta;
create table nb like dbl.tb;
insert into nb select * from dbl.tb;
%let SYS_SQL_IP_TRACE=source note;

/* Missing keys meet in the ON of a join. */
create table dbl.j1 as select a.k, a.s, b.w from dbl.ta a left join dbl.tb b on a.k = b.k;
create table j1 as select a.k, a.s, b.w from na a left join nb b on a.k = b.k;
select * from connection to db (select k, s, w from j1 order by coalesce(k, -1), s);
select k, s, w from j1 order by k, s;

/* Comparisons as values; a computed column with its name. */
create table dbl.c1 as select k, k > 1 as f, k < 2 as g, k = 3 as h, (s = 'bee') as e, k * 2 as d from dbl.ta;
create table c1 as select k, k > 1 as f, k < 2 as g, k = 3 as h, (s = 'bee') as e, k * 2 as d from na;
select * from connection to db (select k, f, g, h, e, d from c1 order by coalesce(k, -1));
select k, f, g, h, e, d from c1 order by k;

/* Trailing blanks and case: 'a ' equals 'a'; 'Bee' is not 'bee'. */
create table dbl.c2 as select k, s from dbl.ta where s = 'a' or s in ('bee', 'zz ');
create table c2 as select k, s from na where s = 'a' or s in ('bee', 'zz ');
select * from connection to db (select k, s from c2 order by k);
select k, s from c2 order by k;
create table dbl.c3 as select a.k, b.w from dbl.ta a, dbl.tb b where a.s = b.w;
create table c3 as select a.k, b.w from na a, nb b where a.s = b.w;
select * from connection to db (select k, w from c3 order by k);
select k, w from c3 order by k;

/* Left with the host, each with its reason: the order of character values, a computed
   column the host names itself. */
create table dbl.c4 as select k from dbl.ta where s < 'b';
create table dbl.c5 as select k * 2 from dbl.ta;

/* DELETE: the host's rows go, and only those. */
delete from dbl.ta where s = 'a';
delete from na where s = 'a';
delete from dbl.ta where s like 'b%';
delete from na where s like 'b%';
select * from connection to db (select k, s from ta order by coalesce(k, -1));
select k, s from na order by k;

execute (drop table ta) by db;
execute (drop table tb) by db;
execute (drop table j1) by db;
execute (drop table c1) by db;
execute (drop table c2) by db;
execute (drop table c3) by db;
disconnect from db;
