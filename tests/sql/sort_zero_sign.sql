/* Zeros of either sign are one value in every sort and duplicate test. x*(q+x) over
   the rows below gives -0 (0 * -2), 0 (2 * 0), -0 (-1 * 0) and 9 (3 * 3).
   Expected: DISTINCT and UNION give 0 and 9; INTERSECT with 0 gives 0; EXCEPT 0 gives
   9; GROUP BY gives 0 with 3 rows and 9 with 1; COUNT(DISTINCT) is 2; ORDER BY v, x
   DESC puts the three zeros together ordered by x: 2, 0, -1; a zero key of either
   sign also sorts with the other zeros in a descending sort (9, then x 2 0 -1). */
create table t (x num, q num);
insert into t values (0,-2) values (2,-2) values (-1, 1) values (3, 0);
select distinct x*(q+x) as v from t;
select x*(q+x) as v from t union select 0 as v from t;
select x*(q+x) as v from t intersect select 0 as v from t;
select x*(q+x) as v from t except select 0 as v from t;
select x*(q+x) as v, count(*) as n from t group by 1;
select count(distinct x*(q+x)) as n from t;
select x*(q+x) as v, x from t order by 1, 2 desc;
select x*(q+x) as v, x from t order by 1 desc, 2 desc;
