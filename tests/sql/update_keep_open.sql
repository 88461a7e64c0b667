-- qensql: --keep-update-open --no-error-stop
/* Consecutive UPDATEs of one table with the UPDATE target kept open: the first opens it
   and keeps it, the second of the same columns uses the kept one; both change their rows.
   A DELETE between closes the kept target, so the next UPDATE opens it again. */
create table t (a num, b char(4));
insert into t values (1, 'x') values (2, 'y') values (3, 'z');
update t set a = a + 10 where b = 'x';
update t set a = a + 20 where b = 'y';
select * from t;
delete from t where b = 'z';
update t set a = a + 100 where b = 'x';
update t set a = a + 200 where b = 'x';
select * from t;
