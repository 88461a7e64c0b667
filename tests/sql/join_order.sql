-- qensql: --no-error-stop --debug 0x4000
/* Join order (debug bit 0x4000 prints the plan report). With a of 10,000 rows, b of 100
   and c of 10, a.x = b.x and b.y = c.y is a path a-b-c whose pair b, c is far smaller
   than a, b: b and c are joined first. Each a row meets one b row (a.x = k mod 100 for
   k = 0 .. 9999, b.x = 0 .. 99) and each b row one c row (b.y = b.x mod 10): 10,000
   rows. a.x = b.x and b.x = c.x implies a.x = c.x: the rows of a with x below 10, 1,000
   of them. a.x < b.y and b.y < a.x contradict each other: no rows, and no input is read.
   The same equality written twice (also reversed) counts once. A comparison of two
   columns of one input (a.x = a.y, true for the 100 rows k = 0 .. 99) joins nothing: 100
   rows, also when the input is an inline view (k below 5000: the same 100). */
create table digit (d num);
insert into digit values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9);
create table a as select mod(p.d * 1000 + q.d * 100 + r.d * 10 + s.d, 100) as x, p.d * 1000 + q.d * 100 + r.d * 10 + s.d
  as y from digit p, digit q, digit r, digit s;
create table b as select p.d * 10 + q.d as x, q.d as y from digit p, digit q;
create table c as select d as x, d as y from digit;
select count(*) as n from a, b, c where a.x = b.x and b.y = c.y;
select count(*) as n from a, b, c where a.x = b.x and b.x = c.x;
select * from a, b, c where a.x < b.y and b.y < a.x;
select count(*) as n from b, c where b.y = c.y and c.y = b.y and b.y = c.y;
select count(*) as n from a, b, c where a.x = a.y and a.x = b.x and b.y = c.y;
select count(*) as n from (select x, y from a where y < 5000) as v, b, c where v.x = v.y and v.x = b.x and b.y = c.y;
