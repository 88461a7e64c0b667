-- qensql: --no-error-stop --debug 0x4000
/* ORDER BY items in the data-flow pass: an item that is not selected (note 98, or note
   124 under DISTINCT), positions out of range, an expression moved into the sort's
   input, and a grouped query. */
create table one (a num, b char(8));
select b from one order by a;
select distinct b from one order by a;
select a, b from one order by 5;
select a, b from one order by 0;
select b from one order by a * 2;
select a, count(*) as n from one group by a;
