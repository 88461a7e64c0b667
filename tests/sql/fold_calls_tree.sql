-- qensql: --debug 0x4
/* The statement trees (debug bit 0x4) show upcase('abc') folded into the literal 'ABC',
   while sqrt(-1) (invalid argument) and 1/0 (division by zero) stay as they are written. */
create table p (name char(8));
select upcase('abc') as c, sqrt(-1) as s, 1/0 as z from p;
