-- qensql: --undo-policy none
/* Under UNDO_POLICY=NONE a table made from itself gets no note; it is still replaced
   only when the statement ends, so the query reads every old row. */
create table t (k num);
insert into t values (1) values (2) values (3);
create table t as select k * 10 as k from t;
%put SQLRC=&SQLRC;
select * from t;
