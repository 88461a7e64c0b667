-- qensql: --keep-insert-open --no-error-stop
/* Index options of a table reference: IDXWHERE= alone is accepted; IDXNAME= together
   with IDXWHERE= gives message 770; an index the table does not have gives message 771
   (a table without indexes, or one whose only index is its primary key's, which is not
   listed), for a table that is read as for an INSERT target. A refused reference fails
   its statement; the next one runs. */
create table t (a num, b char(4));
create table k (id num primary key, v num);
insert into t values (1, 'x') values (2, 'y');
insert into k values (1, 10);
select * from t(idxwhere=no);
select * from t(idxwhere=yes) where a = 2;
select * from t(idxwhere=yes idxname=b);
select * from t(idxwhere=no idxname=b);
select * from t(idxname=nosuch);
select * from k(idxname=id);
insert into t(idxwhere=yes) values (3, 'z');
insert into t(idxname=b) values (4, 'w');
select * from t(idxwhere=no);
