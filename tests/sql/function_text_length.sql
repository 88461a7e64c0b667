/* A library function's character result has the length of the value it made, so that
   concatenation, comparison and storing see that value. c = 'abcdef' and d = '  xy' in
   char(8) columns. Expected: trim(c)||'z' = 'abcdefz' (length(trim(c)) = 6); left(c)
   keeps c's length: 'abcdef  z'; strip(d)||'z' = 'xyz'; left(d) moves the blanks to
   the end: 'xy      z'; right(d) = '      xyz'; upcase(c) keeps the length: 'ABCDEF  z';
   compress(d)||'z' = 'xyz'; trim(d)||'z' = '  xyz'; substr(c,2,3)||'z' = 'bcdz'; a
   blank value trims to one blank: ' z'. The UPDATE stores 'abcdef-', and the WHERE
   that concatenates a trimmed value finds the row. */
create table a (c char(8), d char(8));
insert into a values ('abcdef', '  xy');
select trim(c) || 'z' as t, length(trim(c)) as n, left(c) || 'z' as l, strip(d) || 'z' as s,
       left(d) || 'z' as l2, right(d) || 'z' as r, upcase(c) || 'z' as u, compress(d) || 'z' as k,
       trim(d) || 'z' as t2, substr(c, 2, 3) || 'z' as b, trim('   ') || 'z' as e from a;
update a set c = trim(c) || '-';
select c from a where trim(c) || 'q' = 'abcdef-q';
