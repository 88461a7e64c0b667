-- qensql: --no-error-stop --undo-policy none
/* INSERT without undo: a refused value leaves its column missing in a row that is still
   added and counted as failed, the other rows stay; a table read by its own INSERT gets
   no note. */
create table t (name char(4), n num);
insert into t values ('ab', 1) values ('toolong', 2) values ('cd', 3);
select * from t;
insert into t select * from t where n > 1;
select * from t;
