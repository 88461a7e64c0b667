/* Numeric functions of one argument in compiled clauses, done in place by the code
   generator, against the library's routines that the interpreter calls
   (sql/compiled_unary/interpret gives the same listing and log). Worked out with Python's
   math module beside the case, rows x = -2.5, -1, 0, 0.5, 1, 4, 1000, missing:
     abs 2.5 1 0 0.5 1 4 1000; int -2 -1 0 0 1 4 1000; sign -1 -1 0 1 1 1 1;
     floor -3 -1 0 0 1 4 1000; ceil -2 -1 0 1 1 4 1000;
     sqrt . . 0 0.707107 1 2 31.62278 (negative: invalid, one note);
     log . . . -0.69315 0 1.386294 6.907755 (0 and below: invalid);
     exp 0.082085 0.367879 1 1.648721 2.718282 54.59815 . (exp(1000) past the largest
     number: invalid); arsin . -1.5708 0 0.523599 1.570796 . . (outside -1..1: invalid);
     fuzz(x + 1e-13) gives x back; the missing row is missing everywhere, without a note.
   The WHERE keeps sqrt(x) > 0.7 or abs(x) = 2.5: -2.5, 0.5, 1, 4, 1000. Sums over the
   rows with values: abs 1009, sqrt 35.32988. */
create table u (x num);
insert into u values (-2.5) values (-1) values (0) values (0.5) values (1) values (4) values (1000) values (.);
select x, abs(x) as ab, int(x) as it, sign(x) as sg, floor(x) as fl, ceil(x) as ce,
       sqrt(x) as sq, log(x) as lg, exp(x) as ex, arsin(x) as asn, fuzz(x + 1e-13) as fz
  from u;
select x from u where sqrt(x) > 0.7 or abs(x) = 2.5;
select sum(abs(x)) as s, sum(sqrt(x)) as q from u;
/* Nested calls and arithmetic around them, abs(int(x)) * 2 + sqrt(abs(x)): -2.5 5.581139,
   -1 3, 0 0, 0.5 0.707107, 1 3, 4 10, 1000 2031.623. */
create table v as select x, abs(int(x)) * 2 + sqrt(abs(x)) as w from u where x ne .;
select * from v;
