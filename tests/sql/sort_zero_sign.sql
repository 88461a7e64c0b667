/* Zeros of either sign are one value in every sort and duplicate test. x*(q+x) over
   the rows below gives -0 (0 * -2), 0 (2 * 0), -0 (-1 * 0) and 9 (3 * 3).
   Expected: DISTINCT and UNION give 0 and 9; INTERSECT with 0 gives 0; EXCEPT 0 gives
   9; GROUP BY gives 0 with 3 rows and 9 with 1; COUNT(DISTINCT) is 2; ORDER BY v, x
   DESC puts the three zeros together ordered by x: 2, 0, -1; a zero key of either
   sign also sorts with the other zeros in a descending sort (9, then x 2 0 -1).
   Z holds the stored values -0 and 9 (from x = -1 and x = 3); O = 0, 9, 0, 9:
   w IN (select v from z) holds for all four rows (the second 0 is answered from the
   values already read), NOT IN for none; the join on w = v pairs each row of O once. */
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
create table z as select x*(q+x) as v from t where x = -1 or x = 3;
create table o (w num);
insert into o values (0) values (9) values (0) values (9);
select w from o where w in (select v from z);
select w from o where w not in (select v from z);
select w, v from o, z where o.w = z.v;
