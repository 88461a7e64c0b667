-- qensql: --no-error-stop --debug 0x4000
/* Plans of inline views (debug bit 0x4000): an inline view that only selects and filters
   is merged into the table scan, also with column names written after its alias; one
   whose calculated column is used outside keeps a filter step. */
create table one (a num, b char(8));
insert into one values (1, 'bolt') values (2, 'nut') values (3, 'washer');
select b from (select a, b from one where a > 1) as v where a < 3;
select * from (select a, b from one) as v (x, y);
select t from (select a * 10 as t from one) where t > 10;
