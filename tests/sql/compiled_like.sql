-- qensql: --no-error-stop
/* LIKE with an escape operand that is not a literal, or over a pattern that is not one,
   compiled: the matching routine checks the escape (one character, message 411) and the
   pattern's use of it (each escape followed by _, % or itself, message 410) for every
   row, as the interpreter does; the same program interpreted
   (sql/compiled_like/interpret) gives the same listing and log. Matches checked with
   sqlite3 (case_sensitive_like on, values without trailing blanks):
     'a_b' like 'a\_%' escape '\' 1;  'axb' like 'a\_%' escape '\' 0;
     'a%c' like 'a!%c' escape '!' 1;  'abc' like 'A%' escape '!' 0;
     'abc' like 'a%' escape '!' 1;    'ab' like '%' escape '#' 1;
     'a%c' like 'a!%c' escape '!' 1 and 'abc' 0 (literal pattern, escape from the row);
     '100%' like '%!%' escape '!' 1 and '100' 0.
   A difference by design: sqlite3 takes an escape before any character ('a!b' escape '!'
   matches 'ab'); here it is refused with message 410. */
create table p (s char(8), pat char(6), esc char(1), e2 char(2));
insert into p values ('a_b', 'a\_%', '\', '\') values ('axb', 'a\_%', '\', '\')
  values ('a%c', 'a!%c', '!', '!') values ('abc', 'A%', '!', '!') values ('abc', 'a%', '!', '!')
  values ('ab', '%', '#', '#');
select s, pat, esc, s like pat escape esc as m, s not like pat escape esc as n from p;
/* In a compiled filter, and with one operand a literal. */
select s, pat, s like pat escape esc as m from p where calculated m;
select s, s like 'a!%c' escape esc as m2 from p where esc = '!';
create table q (s char(6));
insert into q values ('100%') values ('100');
select q.s, q.s like '%!%' escape p.esc as m3 from q, p where p.pat = 'a!%c';
/* Refused for the statement, the next one runs: an escape two characters long (a char(2)
   column holds the escape and a blank), a pattern whose escape precedes another letter,
   an escape that is the pattern's last character. */
select s, s like pat escape e2 as m4 from p;
%put SQLRC=&SQLRC;
select s, s like 'a!b' escape esc as m5 from p where esc = '!';
%put SQLRC=&SQLRC;
select s, s like 'ab!' escape esc as m6 from p where esc = '!';
%put SQLRC=&SQLRC;
select count(*) as n from p where s like pat escape esc;
/* A blank escape over patterns read from a blank-padded column: the blanks that pad a
   pattern pair up as escaped blanks, so 'a%' padded to six asks for a text ending in two
   blanks (sqlite3: select 'a b' like 'a%    ' escape ' ' gives 0; the padding of the
   text does not count). A pattern whose blank escape stands before a letter is refused,
   whether the condition is the query's filter, the WHERE of a table scan (kept by the
   host) or a selected value. */
create table pb (s char(6), pat char(6));
insert into pb values ('a b', 'a%');
select count(*) as n2 from pb where s like pat escape ' ';
select s from pb where s like pat escape ' ' order by s;
select s from pb where s like pat order by s;
select s, s like pat escape ' ' as m7 from pb;
insert into pb values ('a  b', 'a% b');
select count(*) as n3 from pb where s like pat escape ' ';
%put SQLRC=&SQLRC;
select s from pb where s like pat escape ' ' order by s;
%put SQLRC=&SQLRC;
select s, s like pat escape ' ' as m8 from pb;
%put SQLRC=&SQLRC;
