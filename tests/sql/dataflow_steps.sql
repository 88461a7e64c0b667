-- qensql: --no-error-stop --debug 0x4000
/* The data-flow pass: a filter that adds nothing merges with its table scan, the
   conditions a scan can test move into it, calculated columns stay on a filter (those
   the WHERE uses are evaluated before it), a WHERE of 0 leaves an empty step. */
create table one (a num, b char(8), c num);
insert into one values (1, 'x1', 10) values (2, 'y2', 20) values (3, 'x3', 30) values (., 'z', .);
select b from one;
select b from one where a > 1 and b like 'x%';
select b, a * 2 as d from one where a > 1;
select a + 1 as d, calculated d * 2 as e from one where calculated d > 2;
select b from one where a in (1, 3) or c is missing;
select upcase(b) as u from one where upcase(b) = 'X3';
select b, c from one where a between 3 and 2;
select * from one where 0;
