/* PUT left in a condition (reduction switched off) makes the step worth sending: the
   database runs it when SYS_SQL_MAPPUTTO names, as a plain function name, a function of
   the database that formats as PUT does (here QPUT, which gives back a character value
   unchanged, as $5. does for these values; the two CREATE FUNCTION statements are the
   MariaDB and the PostgreSQL forms, so one of them fails on each). Anything else in
   SYS_SQL_MAPPUTTO is ignored
   and never written into the text: the query then stays with the host. SQLite has no
   functions made by SQL, so there the database refuses the text and the host runs it.
   Every query also runs on native copies (WORK.N1) with the same listing: the keys of
   the rows whose s is 'a' are 1 and 4, and the one whose s is 'b' is 2. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table p1(k int, s varchar(5))) by db;
execute (insert into p1 values (1, 'a'), (2, 'b'), (3, 'Bee'), (4, 'a'), (5, null)) by db;
execute (create function qput(s varchar(20), f varchar(20)) returns varchar(20) deterministic return s) by db;
execute (create function qput(s text, f text) returns text language sql immutable as 'select s') by db;
create table n1 like dbl.p1;
insert into n1 select * from dbl.p1;
%let SYS_SQLREDUCEPUT=NONE;
%let SYS_SQL_IP_TRACE=note source;

/* Not mapped: the host runs it. */
select k from dbl.p1 where put(s, $5.) = 'a';
%put UNMAPPED: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k from n1 where put(s, $5.) = 'a';

/* Mapped to a plain function name: the condition goes with the query. */
%let SYS_SQL_MAPPUTTO=qput;
select k from dbl.p1 where put(s, $5.) = 'a';
%put MAPPED: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k from n1 where put(s, $5.) = 'a';
/* A select item computed by PUT, named in a condition. */
select k, put(s, $5.) as p from dbl.p1 where calculated p = 'b';
%put ALIAS: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
select k, put(s, $5.) as p from n1 where calculated p = 'b';

/* Not a plain function name: ignored, never pasted into the text. */
%let SYS_SQL_MAPPUTTO=qput(s) or 1=1;
select k from dbl.p1 where put(s, $5.) = 'a';
%put PASTED: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
%let SYS_SQL_MAPPUTTO=1qput;
select k from dbl.p1 where put(s, $5.) = 'a';
%put DIGIT: SQLRC=&SQLRC SQLOBS=&SQLOBS SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL;
