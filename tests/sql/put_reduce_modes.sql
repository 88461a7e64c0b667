-- qensql: --print-text --format "GRADE 1-3=A, 4-6=B, other=C" --debug-text reduce_put_funcs$
/* Which tables the PUT reduction rewrites for, under each mode and limit: the WHERE of
   each statement as it will be run shows whether PUT is still there. */
create table t (x num);
insert into t values (1) values (5) values (.);
/* The default mode rewrites for database tables only: a native table keeps its PUT. */
select x from t where put(x, grade.) = 'A';
/* Native tables from SYS_SQLREDUCEPUTOBS rows on. */
%let SYS_SQLREDUCEPUT=BREV;
%let SYS_SQLREDUCEPUTOBS=4;
select x from t where put(x, grade.) = 'A';
%let SYS_SQLREDUCEPUTOBS=3;
select x from t where put(x, grade.) = 'A';
/* ALL with a threshold of 0: every table; the mode is read upper-cased. */
%let SYS_SQLREDUCEPUT=all;
%let SYS_SQLREDUCEPUTOBS=0;
select x from t where put(x, grade.) ne 'A';
/* More literals than SYS_SQLREDUCEPUTVALUES: left alone; 5000 acts as 3000, 0 as 100. */
%let SYS_SQLREDUCEPUTVALUES=1;
select x from t where put(x, grade.) in ('A', 'B');
%let SYS_SQLREDUCEPUTVALUES=5000;
select x from t where put(x, grade.) in ('A', 'B');
%let SYS_SQLREDUCEPUTVALUES=0;
select x from t where put(x, grade.) in ('A', 'B');
/* PUT over a literal folds while reduction is on. A TRIM without LEFT is no wrapper the
   comparison pass peels: the expression pass tries every label through it instead. */
select x, put(5, grade.) as g from t where put(x, grade.) = put(2, grade.);
select x from t where trim(put(x, grade.)) = 'A';
select x from t where upcase(strip(put(x, grade.))) = 'B';
/* NONE turns every part off. */
%let SYS_SQLREDUCEPUT=NONE;
select x, put(5, grade.) as g from t where put(x, grade.) = 'A';
