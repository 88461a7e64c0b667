-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=2"
/* A sort of rows gathered in a paged buffer (its input is no table scan) frees that
   buffer before it makes its result buffer, so the two never hold pages at once: with
   two pages of 512 bytes in memory, a sort over a computed inline view, a DISTINCT
   under an ORDER BY and a GROUP BY under an ORDER BY all run. Also one row and no row
   through the same sort. Checked beside the loop: n = 1 .. 64; the sum of 2n is 4160;
   n mod 5 takes 0 .. 4; n mod 3 is 1 for 22 values (1, 4, .., 64) and 0 and 2 for 21
   each. */
create table big (n num, pad char(60));
insert into big values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into big select n + 4, pad from big;
insert into big select n + 8, pad from big;
insert into big select n + 16, pad from big;
insert into big select n + 32, pad from big;
select count(*) as rows, sum(m) as total, max(m) as top from (select n * 2 as m, pad from big order by m desc);
select m from (select distinct mod(n, 5) as m from big) order by m;
select g, count(*) as c from (select mod(n, 3) as g from big) group by g order by c desc, g;
select m from (select n * 2 as m from big where n = 5) order by m;
select m from (select n * 2 as m from big where n > 100) order by m;
