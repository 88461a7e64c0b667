/* DISTINCT over character columns goes to the database where it can compare them as the
   host does: each character column by its trimmed bytes, a blank value (and NULL) being
   one missing value, and the rows ordered by position as the host delivers them (the
   query's keys, then every column ascending, the missing value first). SQLite, whose
   engine has no such form, and computed values keep DISTINCT with the host. Every query
   also runs on a native copy (WORK.N1); both listings must be the same. The rows, from the
   host's rules (bytes: blank < 'B' < 'a' < 'ab' < 'b'; 'a ' is 'a'):
     distinct s:              (blank) B a ab b x z
     distinct g, s:           (. z) (1 blank) (1 a) (1 b) (2 blank) (3 B) (3 a) (3 ab) (4 blank) (4 x)
     distinct s, desc:        z x b ab a B (blank)
     distinct g, s by s desc: (. z) (4 x) (1 b) (3 ab) (1 a) (3 a) (3 B) (1 blank) (2 blank) (4 blank) */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table cd1(g int, s varchar(4))) by db;
execute (insert into cd1 values (1, 'b'), (1, ' '), (1, 'a '), (2, ' '), (2, ''), (2, null), (3, 'B'), (3, 'a'),
                                (3, 'ab'), (4, 'x'), (4, null), (null, 'z'), (1, 'a'), (3, 'a  ')) by db;
create table n1 like dbl.cd1;
insert into n1 select * from dbl.cd1;
%let SYS_SQL_IP_TRACE=note source;

select distinct s from dbl.cd1;
select distinct s from n1;
select distinct g, s from dbl.cd1;
select distinct g, s from n1;
select distinct s from dbl.cd1 order by s desc;
select distinct s from n1 order by s desc;
select distinct g, s from dbl.cd1 order by s desc;
%put DISTINCT: SQLXOBS=&SQLXOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select distinct g, s from n1 order by s desc;

/* A computed character value stays with the host. */
select distinct s || 'q' as t from dbl.cd1;
select distinct s || 'q' as t from n1;

execute (drop table cd1) by db;
disconnect from db;
