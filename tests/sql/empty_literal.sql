/* '' is a character value of one blank wherever it appears: in a select list, in
   SET and VALUES, in comparisons, lists, CASE and COALESCE, and in CREATE TABLE AS.
   An all-blank value counts as missing, so COALESCE('', b) is b. */
create table t (a num, b char(4));
insert into t values (1, 'xy'), (2, ''), (3, ' ');
select a, '' as e, length('') as l, '' || 'z' as c, 'w' || '' || 'z' as d from t order by a;
select a, b || '|' as bb from t where b = '' order by a;
select a from t where b in ('', 'q') order by a;
select a, case when a = 1 then '' else b end as k, coalesce('', b) as m from t order by a;
update t set b = '' where a = 1;
select a, b || '|' as bb, length(b) as lb from t order by a;
create table u as select '' as e, a from t;
select e || '|' as ee, a from u order by a;
