/* MIN and MAX of character values go to the database where it can compare them as the
   host does: by their bytes, without trailing blanks, a blank value (and NULL) being
   missing and left out; the value read back is padded to the column's width. SQLite,
   whose engine has no such form, keeps them with the host. Every query also runs on a
   native copy (WORK.N1); both listings must be the same. The rows, from the host's rules
   (worked out by hand: 'B' (0x42) sorts before 'a' (0x61); 'a ' is 'a'):
     by g:   1: a b   2: . .   3: B ab   4: x x   . : z z
     all:    B z
     max by g where g ne 2 (a missing g is not 2): . z, 1 b, 3 ab, 4 x */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table cs1(g int, s varchar(4))) by db;
execute (insert into cs1 values (1, 'b'), (1, ' '), (1, 'a '), (2, ' '), (2, ''), (2, null), (3, 'B'), (3, 'a'),
                                (3, 'ab'), (4, 'x'), (4, null), (null, 'z')) by db;
create table n1 like dbl.cs1;
insert into n1 select * from dbl.cs1;
%let SYS_SQL_IP_TRACE=note source;

select g, min(s) as mn, max(s) as mx from dbl.cs1 group by g order by g;
select g, min(s) as mn, max(s) as mx from n1 group by g order by g;
select min(s) as mn, max(s) as mx, count(s) as c from dbl.cs1;
select min(s) as mn, max(s) as mx, count(s) as c from n1;
select g, max(s) as mx from dbl.cs1 where g ne 2 group by g order by g;
select g, max(s) as mx from n1 where g ne 2 group by g order by g;

/* A computed character value stays with the host. */
select min(s || 'q') as m from dbl.cs1;
select min(s || 'q') as m from n1;

execute (drop table cs1) by db;
disconnect from db;
