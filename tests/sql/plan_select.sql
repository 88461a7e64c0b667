-- qensql: --no-error-stop --debug 0x4000
/* Plans of one-table queries (debug bit 0x4000 prints the plan report): a filter over a
   table scan, with WHERE conditions and calculated columns. */
create table one (a num, b char(8));
select b, a*2 as c, upcase(b) as u from one where a > 0 and b like 'x%';
select b from one;
select a from one where a in (1, 2);
select * from one;
select x.b from one as x where x.a between 5 and 1;
select a + 1 as d, calculated d * 2 as e from one where calculated d > 2;
