-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=8"
/* Merge joins whose group of equal-key left rows is larger than the pages kept in memory
   (pages of 512 bytes, a budget of eight): the 128 rows of key 0 (76 bytes each) spill
   and are read back for each right row of the key. keyed holds n = 1 .. 256 with k = n
   mod 2; probe has key 0 twice, key 1 once and key 5 once. Inner: 128 x 2 + 128 = 384
   pairs, sum of n 2 x 16512 + 16384 = 49408. Full with n < 100: 49 x 2 + 50 pairs, 79 +
   78 unmatched keyed rows and the probe of key 5: 306. Right with n > 250: 3 x 2 + 3
   pairs and the probe of key 5: 10. keyed with itself: both groups of a key are larger
   than memory, 2 x 128 x 128 = 32768 pairs; full with a.n + b.n = 257: n and 257 - n
   differ in parity, so ON refuses every pair of a key and each row of either side comes
   once: 512. The same under the step loop. */
/* A join whose left input is larger than the pages kept in memory: with pages of 512
   bytes and a budget of four, the 256 left rows (seven to a page) spill to the page file
   and are read back once for each page of right rows (four to a page); every pair
   arrives exactly once. A full join over the same inputs keeps the match marks of the
   spilled pages. */
create table big (n num, pad char(60));
insert into big values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into big select n + 4, pad from big;
insert into big select n + 8, pad from big;
insert into big select n + 16, pad from big;
insert into big select n + 32, pad from big;
insert into big select n + 64, pad from big;
insert into big select n + 128, pad from big;
create table keyed (k num, n num, pad char(60));
insert into keyed select mod(n, 2), n, pad from big;
create table probe (k num, tag char(100));
insert into probe values (0, 'even') values (1, 'odd') values (0, 'even2') values (5, 'none');
select count(*) as pairs, sum(n) as total from keyed, probe where keyed.k = probe.k;
select count(*) as pairs from keyed full join probe on keyed.k = probe.k and n < 100;
select count(*) as pairs from keyed right join probe on keyed.k = probe.k and n > 250;
select count(*) as pairs from keyed a, keyed b where a.k = b.k;
select count(*) as pairs from keyed a full join keyed b on a.k = b.k and a.n + b.n = 257;
