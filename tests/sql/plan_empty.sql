-- qensql: --no-error-stop --debug 0x4000
/* Steps that provably return no rows become empty steps (the plan report names them
   sqxemty), and so does every step above them that then has nothing to deliver: such a
   query runs without the sorts, duplicate eliminations and set operators it would have
   needed. A condition that the earlier passes leave as an expression keeps its filter,
   even when its value is known. */
create table t (a num, b char(4));
insert into t values (1, 'x') values (2, 'y') values (2, 'y');
select b from t where 0;
select a, b from t where 1 = 0;
select a from t where a > 1 and 0;
select a, b from t where 0 order by a;
select distinct b from t where 0;
select a from t where 0 union select a from t where 0;
select a from t where 0 except select a from t;
select a from t intersect select a from t where 0;
select a from t where 0 intersect all select a from t;
select b from t where a > 1;
