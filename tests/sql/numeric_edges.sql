-- qensql: --no-syntax-check
/* Numbers at the edges. A literal past the largest double is refused (it would be
   stored as an infinity); a division by zero gives a missing value and a note, once
   per division, as MOD does; calls whose arguments would leave the integer range give
   a missing value and a note; an ORDER BY position is range-checked as a number; an
   arithmetic result past the largest number is missing with a note (once per operator),
   never an infinity, so a key refuses it as missing. The same holds when the operands
   are literals and the result is worked out before the rows are read: one note for
   each operator that went past, none for a power that comes back in range or for a
   negative base with a fractional exponent (missing without that note). */
create table t (a num, b num);
insert into t values (1, 0), (2, 4), (3, 0);
select 1e309 as big from t;
insert into t values (-1e309, 1);
select a, -1.7976931348623157e308 as small, 1e-320 as tiny from t where a = 1;
select a, a / b as q, mod(a, b) as m, a / b / 0 as z from t order by a;
select a from t where a / b is missing order by a;
update t set b = a / (b - b) where a = 2;
select a, b from t order by a;
select a, intnx('year', 0, 1e15) as i, intnx('month', '01jan2000'd, 3) as j format=date9.,
       mdy(1e10, 1, 2000) as m, mdy(2, 29, 2000) as m2 format=date9., yyq(1e12, 1) as y
  from t where a = 1;
select a, scan('a b', 3e10) as w, scan('a b', -2) as w2 from t where a = 1;
select a from t order by 2147483648;
select a from t order by 0.5;
select a from t order by 4;
select a from t order by 1;
create table big (x num);
insert into big values (1e308);
select x * 10 as m, x + x as s, -x * 10 as n, x - x as z from big;
create table k (x num primary key);
insert into k select x * 10 from big;
insert into k select x / 2 from big;
select x from k;
select -1e300 * 1e10 as m, 1e308 + 1e308 as s, 1e300 / 1e-300 as d, 10 ** 400 as p,
       2 ** 1024 as q, 0.5 ** (10 ** 400) as h, (-8) ** 0.5 as r, 2 ** 10 as ok from big;
select x from big where x * 10 > 1e300 * 1e300;
select x ** 2 as sq, (x / 1e300) ** 400 as p2 from big;
