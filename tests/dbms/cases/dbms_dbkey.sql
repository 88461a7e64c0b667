-- qensql: --join-method merge
/* DBKEY: a merge join of a native table with a table of the DBMS library DBL reads the
   native table's distinct keys first and fetches from the database only the rows with
   one of those keys (SQLXOBS counts the rows fetched). Keys are values bound to the
   query, so quotes and backslashes in them match exactly. A preserved side of an outer
   join is never narrowed. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table big(k varchar(20), n int, d date)) by db;
execute (insert into big values ('Adams', 1, '2020-01-01'), ('O''Brien', 2, '2020-01-02'),
                                ('x\'' or 1=1 -- ', 3, '2020-01-03'), ('x', 4, '2020-01-04'),
                                ('O''Brien', 5, '2020-01-05'), ('Zed', 6, null), (null, 7, null)) by db;
create table keys (k char(20), m num);
insert into keys values ("O'Brien", 10) values ("x\' or 1=1 -- ", 20);

select a.k, a.m, b.n from keys a inner join dbl.big b on a.k = b.k order by b.n;
%put INNER: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
select a.k, a.m, b.n from keys a left join dbl.big b on a.k = b.k order by b.n;
%put LEFT: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
/* The database's table is the preserved side: every row of it comes. */
select b.k, b.n, a.m from dbl.big b left join keys a on a.k = b.k order by b.n;
%put PRESERVED: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
select b.k, b.n, a.m from keys a full join dbl.big b on a.k = b.k order by b.n;
%put FULL: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;

/* Numeric keys (a missing key meets the rows whose key is NULL) and date keys. */
create table nk (n num);
insert into nk values (2) values (6) values (.);
select x.n, b.k from nk x left join dbl.big b on x.n = b.n order by x.n;
%put NUMBERS: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
create table dk (d num format=date9.);
insert into dk values ('03JAN2020'd) values ('05JAN2020'd);
select x.d, b.n from dk x inner join dbl.big b on x.d = b.d order by b.n;
%put DATES: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;
/* An empty native table: no list is handed over and the join has no rows. */
create table none (k char(20));
select b.n from none a inner join dbl.big b on a.k = b.k;
%put EMPTY: SQLOBS=&SQLOBS SQLXOBS=&SQLXOBS;

execute (drop table big) by db;
disconnect from db;
