-- qensql: --no-error-stop --debug 0x4000
/* Rewrites before planning (debug bit 0x4000 prints the plan report). Tables of which
   no column is used leave the join: a repeat step multiplies the rows by their row counts
   (a of 2 rows, b of 3: 6 rows; a table known to hold its rows is not read, a step with
   a WHERE is counted by reading it: b rows above 5 are 2, so 4 rows). An empty table
   stays in the join (no rows). An ORDER BY inside an inline view that is joined is
   dropped (x + 4 = y: rows (1, 5) and (2, 6)); constant
   ORDER BY and GROUP BY items are dropped with a note (a GROUP BY of constants only
   keeps one: an empty input still gives no group). */
create table a (x num);
create table b (y num);
create table e (z num);
insert into a values (1), (2);
insert into b values (5), (6), (7);
select count(*) as n from a, b;
select x from a, b order by x;
select count(*) as n from a, (select y from b where y > 5) as v;
select x from a, e;
select v.x, y from (select x from a order by x desc) as v, b where v.x + 4 = y order by y;
select x from a order by 'k';
select x, 'k' as k from a order by k, x;
select count(*) as n from a group by 'k';
select count(*) as n from e group by 'k';
