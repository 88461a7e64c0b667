/* Character keys sent to the database. The host groups and orders character values by
   their bytes, without their trailing blanks, a missing value being blanks: 'a' and 'a '
   are one value, NULL and '' are one (missing) value, 'B' sorts before 'a' and 'b' after
   it, 'a' before 'a!'. ORDER BY and GROUP BY keys are written over the trimmed value in the
   database's byte order; where the database wants every selected column grouped, the
   grouped column is selected as the least value of its group (each is the host's one
   value of the group). DISTINCT, MIN and MAX of character values
   stay with the host; COUNT counts the trimmed values that are not empty. Every query is
   also run on a native copy of the same rows, and both listings must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table g1(s varchar(6), n int)) by db;
execute (insert into g1 values ('a', 1), ('a ', 2), ('', 3), (null, 4), ('B', 5), ('b', 6), ('a!', 7)) by db;
create table ng1 like dbl.g1;
insert into ng1 select * from dbl.g1;
%let SYS_SQL_IP_TRACE=note source;

select s, n from dbl.g1 order by s, n;
%put ORDER: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select s, n from ng1 order by s, n;
select s, n from dbl.g1 order by s desc, n desc;
select s, n from ng1 order by s desc, n desc;
select s, count(*) as c, sum(n) as t from dbl.g1 group by s order by s;
select s, count(*) as c, sum(n) as t from ng1 group by s order by s;
select n, count(s) as c, count(distinct s) as d from dbl.g1 group by n order by n;
select n, count(s) as c, count(distinct s) as d from ng1 group by n order by n;
select count(distinct s) as d from dbl.g1;
select count(distinct s) as d from ng1;

/* A join on character keys: NULL and '' are one (blank) value for the host, so the rows
   3 and 4 match each other, and 'a' matches 'a '. */
select a.n as an, b.n as bn from dbl.g1 a, dbl.g1 b where a.s = b.s order by an, bn;
select a.n as an, b.n as bn from ng1 a, ng1 b where a.s = b.s order by an, bn;
select a.n as an, b.n as bn from dbl.g1 a, dbl.g1 b where not (a.s = b.s) and a.n < 5 and b.n < 4 order by an, bn;
select a.n as an, b.n as bn from ng1 a, ng1 b where not (a.s = b.s) and a.n < 5 and b.n < 4 order by an, bn;

/* These stay with the host. */
select distinct s from dbl.g1;
%put DISTINCT: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select distinct s from ng1;
select min(s) as lo, max(s) as hi from dbl.g1;
select min(s) as lo, max(s) as hi from ng1;

execute (drop table g1) by db;
disconnect from db;
