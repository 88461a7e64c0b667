/* A condition below an outer join's optional side belongs to that side: written in the
   WHERE of the whole query it would remove the rows the outer join adds. Such a join stays
   with the host, and the part below it goes. The query also runs on native copies of the
   same rows (WORK.NA, WORK.NB): both listings must be the same. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table ta(k int, x double precision)) by db;
execute (insert into ta values (1, 1), (2, 2), (3, 3)) by db;
execute (create table tb(k int, x double precision)) by db;
execute (insert into tb values (1, 10), (2, 20)) by db;
create table na like dbl.ta;
insert into na select * from dbl.ta;
create table nb like dbl.tb;
insert into nb select * from dbl.tb;
%let SYS_SQL_IP_TRACE=source;

/* The inner join keeps a = b = 2 (b.k >= 2); the right join keeps every row of c:
   1 and 3 without x, 2 with 20. */
select c.k, b.x from dbl.tb a inner join dbl.tb b on a.k = b.k and b.k >= 2
  left join dbl.ta d on a.x = d.k right join dbl.ta c on a.k = c.k order by c.k;
select c.k, b.x from nb a inner join nb b on a.k = b.k and b.k >= 2
  left join na d on a.x = d.k right join na c on a.k = c.k order by c.k;

execute (drop table ta) by db;
execute (drop table tb) by db;
disconnect from db;
