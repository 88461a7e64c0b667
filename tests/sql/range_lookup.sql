-- qensql: --no-error-stop
/* Ranges read through an index when few records lie in them. t holds i = 1 .. 1024 with
   k = mod(389 i, 1024) (every k from 0 to 1023 once, stored out of key order), s = k as
   four digits, and one row with k missing and s blank. A range open on one side (k >
   c, c <= k, k < c, k <= c beside another condition, and the same with texts on s, a
   text longer than the column among them) is read through the index when the index
   holds fewer entries in it than an eighth of the table, so its rows come in key order
   (a missing key is below every number, a blank text below every digit); a range
   holding most of the table (k > 100, s > '0100') is read whole, in stored order. Texts
   bound a character column on both sides too (BETWEEN with its bounds in either order).
   The same statements after the indexes are dropped give the same rows in stored
   order. Every row was checked against sqlite3 on the same data (with its NULL counted
   below every number and its empty text as the blank). */
create table t (i num, k num, s char(4));
insert into t values (1, 0, '');
insert into t select i + 1, 0, '' from t;
insert into t select i + 2, 0, '' from t;
insert into t select i + 4, 0, '' from t;
insert into t select i + 8, 0, '' from t;
insert into t select i + 16, 0, '' from t;
insert into t select i + 32, 0, '' from t;
insert into t select i + 64, 0, '' from t;
insert into t select i + 128, 0, '' from t;
insert into t select i + 256, 0, '' from t;
insert into t select i + 512, 0, '' from t;
update t set k = mod(i * 389, 1024);
update t set s = put(k, z4.);
insert into t values (1025, ., '');
create index k on t(k);
create index s on t(s);
select i, k from t where k > 1015;
select i, k from t where 1016 <= k;
select i, k from t where k < 3;
select i, k from t where k <= 2 and i > 1;
select i, k from t where k > 100 and i <= 6;
select i, k from t where k >= 2000;
select i, s from t where s > '1015';
select i, s from t where s >= '10155';
select i, s from t where '0003' > s;
select i, s from t where s between '1020' and '1017';
select i, s from t where s > '0100' and i <= 6;
select count(*) as n from t where s < '0';
drop index k from t;
drop index s from t;
select i, k from t where k > 1015;
select i, k from t where 1016 <= k;
select i, k from t where k < 3;
select i, k from t where k <= 2 and i > 1;
select i, k from t where k > 100 and i <= 6;
select i, k from t where k >= 2000;
select i, s from t where s > '1015';
select i, s from t where s >= '10155';
select i, s from t where '0003' > s;
select i, s from t where s between '1020' and '1017';
select i, s from t where s > '0100' and i <= 6;
select count(*) as n from t where s < '0';
