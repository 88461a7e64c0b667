-- qensql: --no-syntax-check
/* A quote left open costs one statement: when the rest of the program never closes it,
   the statement ends at the first ";" after the quote, its parse reports the open quote,
   and the statements after it run (their own quotes, even a ";" in one, as written). */
create table t (i num, s char(8));
connect to odbc as a (dsn='abc);
%put AFTER CONNECT: SQLRC=&SQLRC;
insert into t values (1, 'a;b') values (2, "it's");
select i, s from t where s in ('a;b', "it's");
