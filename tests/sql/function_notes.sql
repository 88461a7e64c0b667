/* A function given an invalid argument gives a missing value and says so once per call in
   each statement, wherever the call stands: in the select list, in a summary's argument,
   in a WHERE the table scan tests, in a HAVING (sql/function_notes/interpret gives the
   same listing and log). Rows x = 4, -1, 9, -4, missing in groups g = 1, 1, 2, 2, 2.
   Worked out by hand: sqrt gives 2 . 3 . . ; sum(sqrt(x)) = 5, by group 2 and 3;
   the WHERE sqrt(x) > 2.5 keeps x = 9 only; log(x) > 1 keeps x = 4 and 9 (log 4 = 1.386,
   log 9 = 2.197); the HAVING sum(sqrt(x)) > 2 keeps group 2. The missing row gives
   missing results without a note. */
create table u (x num, g num);
insert into u values (4, 1) values (-1, 1) values (9, 2) values (-4, 2) values (., 2);
select x, sqrt(x) as r from u;
select sum(sqrt(x)) as s from u;
select g, sum(sqrt(x)) as s from u group by g order by g;
select x from u where sqrt(x) > 2.5;
select x from u where log(x) > 1 order by x;
select g from u group by g having sum(sqrt(x)) > 2;
/* Two calls in one statement say so once each (x < 0 holds for -1, -4 and the missing x:
   sqrt(x + 1) is 0, invalid, missing); a missing argument alone says nothing. */
select sqrt(x) as a, sqrt(x + 1) as b from u where x < 0;
select sqrt(x) as a from u where x is missing;
/* MOD with a zero divisor: argument 2 is invalid, noted once in the select list and once
   in the WHERE the scan tests, which then holds for every row (missing is missing);
   mod(x, 2) keeps 9 only (fmod: 4 -> 0, -1 -> -1, 9 -> 1, -4 -> 0); a missing divisor
   says nothing. */
select x, mod(x, 0) as m from u where x > 0 order by x;
select x from u where mod(x, 0) is missing order by x;
select x from u where mod(x, 2) = 1;
select x from u where mod(x, .) is missing and x > 5;
