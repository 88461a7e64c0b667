-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=4" --join-method merge
/* A page budget of four pages of 512 bytes. Rows beyond the pages in memory spill, so a
   sort of 256 rows (seven to a page) keeps its budget. Every open paged buffer keeps its
   first page in memory, though: a merge join with a sort on each input under a final
   ORDER BY holds more buffers at once than four pages, and the statement stops with a
   message naming the budget to raise; the next statement runs as usual. Sums checked
   beside the loop: n = 1 .. 256 gives 32896; keys 1 .. 4 on both sides make 4 pairs. */
create table big (n num, pad char(60));
insert into big values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into big select n + 4, pad from big;
insert into big select n + 8, pad from big;
insert into big select n + 16, pad from big;
insert into big select n + 32, pad from big;
insert into big select n + 64, pad from big;
insert into big select n + 128, pad from big;
create table sorted as select n from big order by n desc;
select count(*) as rows, sum(n) as total from sorted;
create table l (k num, a char(4));
create table r (k num, b char(4));
insert into l values (1, 'l1'), (2, 'l2'), (3, 'l3'), (4, 'l4');
insert into r values (4, 'r4'), (3, 'r3'), (2, 'r2'), (1, 'r1');
select l.k, a, b from l, r where l.k = r.k order by a, b;
select count(*) as pairs from l, r where l.k = r.k;
