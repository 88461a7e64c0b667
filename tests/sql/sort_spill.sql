-- qensql: --no-error-stop --page-size 256 --debug-text "xmempages=4"
/* Sorts larger than the memory budget: with pages of 256 bytes and a budget of four pages
   the sorted records fill many result pages that go to the page file, and the host's
   sort, held to what the budget leaves, merges sorted runs back from its own file. The
   keys k = mod(37 * n, 256) of n = 1..256 are a permutation of 0..255: each must come
   back once, in order. The DISTINCT reads its rows from a buffer that spills too. */
create table t (n num, tag char(6));
insert into t values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into t select n + 4, tag from t;
insert into t select n + 8, tag from t;
insert into t select n + 16, tag from t;
insert into t select n + 32, tag from t;
insert into t select n + 64, tag from t;
insert into t select n + 128, tag from t;
select mod(n * 37, 256) as k, n from t order by k;
select distinct tag from t order by tag desc;
select distinct mod(n, 7) as r from t;
