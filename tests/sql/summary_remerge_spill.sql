-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=4"
/* Remerge over a sort, with pages of 512 bytes and four pages in memory, so that the
   sorted rows spill and each group spans many pages: the grouped summary reads every
   group's rows again by repositioning the sort's result (back to the group's second row,
   then on from the row that broke the group). 2,000 rows in 7 groups of 285 or 286 rows
   (g = mod(k, 7)), plus one group of a single row (g = 9) and one of missing keys (two
   rows). Independent answers: sqlite3 with sum(k) and count(*) over (partition by g) on
   the same rows gives the rows of the first query; the second counts 2,003 rows whose
   s sum to 571,149,321 (each group's sum once per row of the group); the third keeps the
   single-row group and the missing group (7 + 11 = 18).*/
create table dg (d num);
insert into dg values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9);
create table h as select a.d * 10 + b.d as k from dg a, dg b;
create table m as select h.k * 10 + dg.d as k from h, dg;
create table t as select dg.d * 1000 + m.k as k, mod(dg.d * 1000 + m.k, 7) as g from m, dg where dg.d < 2;
insert into t values (5000, 9), (7, .), (11, .);
select g, k, sum(k) as s, count(*) as n from t group by g having k < 3 or k > 1995 order by g, k;
select count(*) as rows, sum(s) as total format=12. from (select g, k, sum(k) as s from t group by g);
select g, k, sum(k) as s from t group by g having count(*) < 3 order by g, k;
