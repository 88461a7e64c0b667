-- qensql: --no-error-stop
/* Character functions, PUT and INPUT called from compiled clauses; the same program
   interpreted (sql/compiled_calls/interpret) gives the same listing, and its log is
   compiled_calls.interpret.log. Expected by hand: reverse keeps the trailing blanks of
   char(5), so they lead; INPUT of a text that is no number is missing, compiled without
   a note, interpreted with one note for the statement; a comparison PUT as a number is
   1 or 0. */
create table e (x num, y num, s char(5));
insert into e values (5, 2, 'a_b') values (., 0, 'ab') values (0, ., 'x');
select upcase(s) as u, put(x, 5.1) as p, length(s) as l, index(s, 'b') as i,
       put(s, $8.) as ps, input(s, 3.) as inn, put(x, 8.2) as pr,
       reverse(s) as rv, compress(s, '_') as cp, left(' ' || s) as lf, put(x > 1, 1.) as pl
  from e;
/* SUBSTR and TRIM are function forms of their own that keep the list interpreted. */
select substr(s, 2, 2) as ss, trim(s) || '|' as t, upcase(s) as u from e;
select x, input('12' || s, 8.) as bad, input(put(x, 3.), 3.) + 1 as back from e;
/* A calculated column keeps the WHERE condition in a compiled filter. */
select x, upcase(s) || put(y, 2.) as k from e where calculated k ne 'AB    0';
/* A format that cannot be found: the statement runs, every PUT through it is blank, the
   lookup failure is said once for the statement, naming the format, and the statement
   ends with a note (SQLRC 4). */
select x, put(x, nosuchfmt.) as p, put(x, 5.1) as q from e;
%put SQLRC=&SQLRC;
select x, put(x, nosuchfmt.) as p from e where calculated p = ' ' and x ne 0;
%put SQLRC=&SQLRC;
/* The same name three times, one of them with a width, and a $ name: one note for each
   name; the rows of e, every PUT blank. The next statement is clean again. */
select x, put(x, nosuchfmt.) as a, put(y, nosuchfmt3.) as b, put(s, $nosuchfmt.) as c,
       put(x, nosuchfmt.) || '|' as d
  from e;
%put SQLRC=&SQLRC;
select count(*) as n from e;
%put SQLRC=&SQLRC;
