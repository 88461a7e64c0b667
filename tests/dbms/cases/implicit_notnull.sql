/* Join keys of columns the database declares NOT NULL: the host's missing value never
   meets them, so an equality of two such columns is written plainly and the database can
   hash or merge on it. A key that may be NULL on either side keeps the form that matches
   a missing key with a missing key, and so does every key under an outer join (the
   optional side's columns are NULL where no row matched). Every query also runs on native
   copies (WORK.N1, WORK.N2, WORK.N3); both listings must be the same.
   The rows, worked out in sqlite3 on the same values with IS / IS NOT standing for the
   host's equality (a missing value equals a missing value):
     join on k:                    (1 a 1.5) (2 b .) (3 c 2.5)
     k ne, j equal, count by k:    (2 1) (3 1)
     join with NN3 on k:           (1 10) (4 30)
     left join, then b.k = b.j:    (1 1 1) (2 2 2) (4 . .)
     j < 3 or s = 'c' on NN1:      (1 1) (3 3) (4 0)
     j < k on NN1:                 (4 0)
     not (j < k) on NN1:           (1 1) (2 3) (3 3)
     w < 3 on NN2 (missing kept):  (1 1.5) (2 .) (3 2.5)
     left join, then b.j < 3:      (1 1) (2 2) (4 .) */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table nn1(k int not null, j int not null, s varchar(5))) by db;
execute (insert into nn1 values (1, 1, 'a'), (2, 3, 'b'), (3, 3, 'c'), (4, 0, 'd')) by db;
execute (create table nn2(k int primary key, j int not null, w double precision)) by db;
execute (insert into nn2 values (1, 1, 1.5), (2, 2, null), (3, 7, 2.5), (5, 3, 4)) by db;
execute (create table nn3(k int, w double precision)) by db;
execute (insert into nn3 values (1, 10), (null, 20), (4, 30)) by db;
create table n1 like dbl.nn1;
insert into n1 select * from dbl.nn1;
create table n2 like dbl.nn2;
insert into n2 select * from dbl.nn2;
create table n3 like dbl.nn3;
insert into n3 select * from dbl.nn3;
%let SYS_SQL_IP_TRACE=note source;

/* Both keys NOT NULL: "a.k = b.k", also for an inequality and a second key. */
select a.k, a.s, b.w from dbl.nn1 a, dbl.nn2 b where a.k = b.k order by a.k;
select a.k, a.s, b.w from n1 a, n2 b where a.k = b.k order by a.k;
select a.k, count(*) as c from dbl.nn1 a, dbl.nn2 b where a.k ne b.k and a.j = b.j group by a.k order by a.k;
select a.k, count(*) as c from n1 a, n2 b where a.k ne b.k and a.j = b.j group by a.k order by a.k;

/* One key may be NULL: the guarded form, and the missing key of NN3 matches nothing in NN1. */
select a.k, b.w from dbl.nn1 a, dbl.nn3 b where a.k = b.k order by a.k;
select a.k, b.w from n1 a, n3 b where a.k = b.k order by a.k;

/* Under an outer join the guarded form stays: rows of NN1 without a partner in NN2 have
   NULL in both of NN2's keys, which for the host are equal. */
select a.k, b.k as bk, b.j from dbl.nn1 a left join dbl.nn2 b on a.k = b.k where b.k = b.j order by a.k;
select a.k, b.k as bk, b.j from n1 a left join n2 b on a.k = b.k where b.k = b.j order by a.k;

/* Comparisons with literals and of two columns: no NULL to meet where the database
   declares NOT NULL, also under a NOT; the missing value is kept (it is smaller than
   every number) where the column may be NULL, and on the optional side of an outer join. */
select k, j from dbl.nn1 where j < 3 or s = 'c' order by k;
select k, j from n1 where j < 3 or s = 'c' order by k;
select k, j from dbl.nn1 where j < k order by k;
select k, j from n1 where j < k order by k;
select k, j from dbl.nn1 where not (j < k) order by k;
select k, j from n1 where not (j < k) order by k;
select k, w from dbl.nn2 where w < 3 order by k;
select k, w from n2 where w < 3 order by k;
select a.k, b.j from dbl.nn1 a left join dbl.nn2 b on a.k = b.k where b.j < 3 order by a.k;
select a.k, b.j from n1 a left join n2 b on a.k = b.k where b.j < 3 order by a.k;
