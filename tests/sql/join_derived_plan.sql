-- qensql: --debug 0x1000
/* Where derived conditions go (debug bit 0x1000 prints the statement tree after
   planning). a.x = b.y with a.x > 5 among the join's conditions: a's scan tests x > 5
   and b's scan y > 5. b.y = a.x with b.y = 6: a's scan tests x = 6. a.x < b.y with a.x = 6: b's scan tests y > 6. A join
   with an outer reference (a correlated subquery): the copy of s.k = l.k goes into r's
   scan with the outer reference, among the conditions installed again for every outer
   row. a.x = b.y and b.y < a.p imply a.x < a.p, two columns of one table: a's scan
   tests it. v.d = b.y with b.y > 6, where d is calculated in the inline view v: v's
   step tests d > 6 and computes d in its early list, before its conditions. */
create table a (x num, p num);
create table b (y num, q num);
insert into a values (6, 1);
insert into b values (6, 2), (7, 3);
select p, q from a, b where a.x = b.y and a.x > 5;
select p, q from a, b where b.y = a.x and b.y = 6;
select p, q from a, b where a.x < b.y and a.x = 6;
select p, q from a, b where a.x = b.y and b.y < a.p;
select p, (select count(*) from a r, b s where r.x = s.y and s.y = l.p) as n from a l;
select d, q from (select x + 1 as d from a) as v, b where v.d = b.y and b.y > 6;
