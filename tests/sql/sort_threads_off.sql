-- qensql: --no-error-stop --option THREADS=0 --option MSGLEVEL=I --page-size 256 --debug-text "xmempages=2"
/* Without THREADS the sort hands its records to the host one at a time, each behind a
   byte-comparable key, and never notes that it uses its own sort routine; the same
   spilling sort and DISTINCT as with blocks must give the same rows. */
create table t (n num, tag char(6));
insert into t values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into t select n + 4, tag from t;
insert into t select n + 8, tag from t;
insert into t select n + 16, tag from t;
insert into t select n + 32, tag from t;
select mod(n * 13, 64) as k, n, tag from t order by k desc;
select distinct tag, mod(n, 2) as odd from t;
