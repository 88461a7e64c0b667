-- qensql: --keep-insert-open --no-error-stop
/* A refused INSERT leaves no kept target: the next INSERT into the same table opens it
   afresh, whether the refusal came from the column list, a value, or the index options
   of the target. A target named with other data set options is another target. */
create table t (a num, b char(4));
insert into t values (1, 'x');
insert into t (a, nosuch) values (2, 'y');
insert into t values (3, 'z');
insert into t values (4, 'w');
insert into t values ('five', 'o');
insert into t values (4.5, 'n');
insert into t(idxname=nosuch) values (5, 'v');
insert into t values (6, 'u');
insert into t(idxwhere=yes idxname=a) values (7, 't');
insert into t values (8, 's');
insert into t(idxwhere=no) values (9, 'r');
insert into t(idxwhere=no) values (10, 'q');
insert into t values (11, 'p');
select * from t;
