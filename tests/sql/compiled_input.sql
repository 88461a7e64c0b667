-- qensql: --no-error-stop
/* INPUT from compiled code, read with the call's width and decimals. The listing is the
   same interpreted (sql/compiled_input/interpret); the logs differ by design: a text the
   informat cannot read gives a missing value (blanks for a $ informat), compiled without a
   note, interpreted with one note per INPUT call of the statement
   (compiled_input.interpret.log). Expected by hand, row by row:
     s '12':   3. -> 12   8.1 -> 1.2 (no point: one implied decimal)
     s 'ab':   3. -> .    8.1 -> .
     s ' 3.5': 3. reads ' 3.' -> 3    8.1 -> 3.5
     s '':     3. -> .    8.1 -> .
     t '7' -> 4. 7, $3. '7';  t '12345x' -> 4. reads '1234', $3. '123';
     t '.' -> 4. missing, $3. blank;  t 'abc' -> 4. missing, $3. 'abc'. */
create table e (x num, s char(5), t char(6));
insert into e values (5, '12', '7') values (., 'ab', '12345x') values (0, ' 3.5', '.') values (1, '', 'abc');
select x, input(s, 3.) as a, input(t, 4.) as b, input(s, 8.1) as c, input(t, $3.) as d,
       input(s, 3., '?') as f
  from e;
/* In a compiled filter: rows whose s reads as more than 1 (x = 5 and x = 0). */
select x, input(s, 3.) as a from e where calculated a > 1 and x ne 99 order by x;
/* In a row move and an assignment list: w gets 12, ., 3, . (x = 5, ., 0, 1), then n read
   back from its PUT text plus 1: 13, ., 4, . . */
create table w as select x, input(s, 3.) as n from e;
update w set n = input(put(n, 4.), 4.) + 1;
select * from w order by x;
%put SQLRC=&SQLRC;
