/* MOD in compiled clauses, done in place by the code generator, against the library's
   MOD that the interpreter calls (sql/compiled_mod/interpret gives the same listing and
   log). Worked out with fmod beside the case: the remainder keeps the dividend's sign;
   10 3 -> 1, -10 3 -> -1, 10 -3 -> 1, -7 7 -> 0, 7.5 2 -> 1.5, -7.5 2 -> -1.5,
   1000000 7 -> 1, 36028797018963972 (stored as 2**55) 7 -> 2, 0.3 0.1 -> 0.09999999999999998
   (printed 0.1), 5 1e300 -> 5, -0.5 1 -> -0.5; a missing argument gives missing, a
   divisor of 0 missing with the library's note, once for each statement that meets it.
   The WHERE keeps the rows where mod(x, 3) = 1 or mod(x, y) < 0 (a missing MOD orders
   below 0): 10 3, -10 3, 10 -3, -7.5 2, 1000000 7, . 3, 3 ., 1 0, -0.5 1. The sum of
   mod(x, 7) over the rows with x: 11.8 + 3 (x = 3) = 14.8. */
create table p (x num, y num);
insert into p values (10, 3) values (-10, 3) values (10, -3) values (-7, 7) values (7.5, 2)
  values (-7.5, 2) values (1000000, 7) values (36028797018963972, 7) values (0.3, 0.1)
  values (., 3) values (3, .) values (1, 0) values (5, 1e300) values (-0.5, 1);
select x, y, mod(x, y) as m, mod(x, y) * 2 as m2 from p;
select x, y from p where mod(x, 3) = 1 or mod(x, y) < 0;
select count(*) as n, sum(mod(x, 7)) as s from p;
/* Into a table, the rows with x > 0 and mod(x, 4): 10 -> 2 (twice), 7.5 -> 3.5, 1000000 -> 0,
   2**55 -> 0, 0.3 -> 0.3, 3 -> 3, 1 -> 1, 5 -> 1. */
create table q as select x, mod(x, 4) as m from p where x > 0;
select * from q;
