-- qensql: --no-error-stop
/* MOD and the one-argument functions done in place, in the clauses around a select list:
   CASE, COALESCE and nested calls, a join, a scalar subquery, WHERE with a calculated
   column, UPDATE, INSERT ... SELECT from the table itself and GROUP BY; the same listing
   and log interpreted (sql/compiled_in_place/interpret). Worked out by hand, a(k, x):
   1 10, 2 -7, 3 ., 4 0, 5 22.5 and b(k, y): 1 3, 2 0, 3 4, 5 .
   - CASE: 10 mod 3 = 1 -> abs 10; -7 mod 3 = -1, mod 2 = -1 -> sqrt(7) 2.645751;
     0 mod 2 = 0 -> -abs(0) (printed 0); 22.5 mod 3 = 1.5, mod 2 = 0.5 -> sqrt(22.5)
     4.743416. COALESCE(mod(x, 4), 99): 2, -3, 99, 0, 2.5. mod(mod(x, 7), 3): 0, 0
     (-7 mod 7 is -0), ., 0, 1.5. abs(int(x / 3)): 3, 2, ., 0, 7.
   - Join on k: mod(x, y) 1, . (y = 0, one note), ., .; abs(y - x) 7, 7, ., . .
   - Subquery mod(max(y) over b.k <= a.k, 5): 3, 3, 4, 4, 4.
   - WHERE mod(k, 2) = 1 and abs(x) > 1: k 1, 5. Calculated m = mod(x, 4) > 0 or
     sqrt(k) > 2: k 1 (m 2), 5 (m 2.5).
   - UPDATE x = mod(x, 4) + abs(k) where k > 1: 2 -> -1, 3 -> ., 4 -> 4, 5 -> 7.5.
   - INSERT k + 10, mod(k * 7, 5) where k < 3: 11 2, 12 4. Then sign(x) * mod(k, 3):
     1, -2, ., 1, 2, 2, 0.
   - mod(x, 0) and sqrt(-k): missing, a note for each.
   - GROUP BY mod(k, 2): even k 2, 4, 12 -> sum mod(k, 3) 3, max abs(x) 4; odd 1, 3, 5,
     11 -> 5, 10. */
create table a (k num, x num, s char(4));
insert into a values (1, 10, 'ab') values (2, -7, 'cd') values (3, ., 'ef') values (4, 0, '') values (5, 22.5, 'gh');
create table b (k num, y num);
insert into b values (1, 3) values (2, 0) values (3, 4) values (5, .);
select k, case when mod(x, 3) = 1 then abs(x) when mod(x, 2) = 0 then -abs(x) else sqrt(abs(x)) end as c,
       coalesce(mod(x, 4), 99) as co, mod(mod(x, 7), 3) as mm, abs(int(x / 3)) as ai
  from a order by k;
select a.k, mod(a.x, b.y) as m, abs(b.y - a.x) as d from a, b where a.k = b.k order by 1;
select k, (select mod(max(y), 5) from b where b.k <= a.k) as sub from a order by k;
select k from a where mod(k, 2) = 1 and abs(x) > 1 order by k;
select k, x, mod(x, 4) as m from a where calculated m > 0 or sqrt(k) > 2 order by k;
update a set x = mod(x, 4) + abs(k) where k > 1;
select * from a order by k;
insert into a select k + 10, mod(k * 7, 5), s from a where k < 3;
select k, x, sign(x) * mod(k, 3) as z from a order by k;
select k, mod(x, 0) as bad, sqrt(-k) as bad2 from a where k = 1;
select sum(mod(k, 3)) as s, max(abs(x)) as mx from a group by mod(k, 2) order by 1;
