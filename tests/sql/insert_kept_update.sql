-- qensql: --keep-update-open --no-error-stop --debug 0x4000
/* An UPDATE of the kept target that names the same columns takes the kept handle and is
   planned as the first one was: it reads its target, so it keeps a table number. One
   more name, or a subquery, opens the table afresh. Each UPDATE that runs changes its
   row, through the kept handle as through a fresh one. */
create table t (a num, b char(4), c num);
insert into t values (1, 'x', 10) values (2, 'y', 20);
update t set a = 3 where b = 'x';
update t set a = 4 where b = 'y';
update t set a = 5, c = 6 where b = 'y';
update t set c = 7, a = c where b = 'x';
update t set b = 'z' where a in (select a from t where a > 1);
select * from t;
