-- qensql: --join-method merge
/* A part the database runs reads its tables there: the host closes its own handles of
   them at once. Here the summary of the inline view S goes to the database, and the
   merge join of the native table NK with the same database table B reads only the rows
   whose key NK lists (DBKEY), since no other handle of the statement holds that table
   open: SQLXOBS is the 6 groups of the summary and the 3 rows with the keys 2 and 6,
   nothing read twice (without the closing, every row of BIG was read again). SQLite
   describes COUNT as text, so there the summary stays with the host. The same query on
   native copies gives the same rows: for the keys 2 and 6 the names b, c (two rows of
   key 2) and g (one row of key 6). */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table big(k varchar(20), n int)) by db;
execute (insert into big values ('a', 1), ('b', 2), ('c', 2), ('d', 3), ('e', 4), ('f', 5), ('g', 6)) by db;
create table nk (n num);
insert into nk values (2) values (6);
create table nbig like dbl.big;
insert into nbig select * from dbl.big;
%let SYS_SQL_IP_TRACE=note source;
select x.n, b.k, s.c from nk x inner join dbl.big b on x.n = b.n
  inner join (select n, count(*) as c from dbl.big group by n) s on x.n = s.n order by b.k;
%put THREE: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
select x.n, b.k, s.c from nk x inner join nbig b on x.n = b.n
  inner join (select n, count(*) as c from nbig group by n) s on x.n = s.n order by b.k;
select x.n, b.k from nk x inner join dbl.big b on x.n = b.n order by b.k;
%put TWO: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
execute (drop table big) by db;
