-- qensql: --debug 0x4
/* The statement tree before and after the data-flow pass (debug bit 0x4): a filter
   over a table scan holding the pushed condition, the calculated column in the
   filter's select-time list. */
create table one (a num, b char(8));
select b, a * 2 as d from one where a > 1;
