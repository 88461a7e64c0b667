-- qensql: --no-error-stop --page-size 256 --debug-text "zmempages=1"
/* INSERT ... SELECT from its own target with small pages and a budget of one page: the
   staged rows spill to the page file, and every selected row arrives exactly once
   (doubling the table each time, never reading back the rows the statement adds). */
create table t (n num, tag char(12));
insert into t values (1, 'one') values (2, 'two') values (3, 'three') values (4, 'four');
insert into t select n + 4, tag from t;
insert into t select n + 8, tag from t;
insert into t select n + 16, tag from t;
insert into t select n + 32, tag from t where n <= 32;
%put sqlobs=&sqlobs;
select * from t where n > 56;
select * from t where n = 1 or n = 64;
