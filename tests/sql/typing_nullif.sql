/* NULLIF is typed and planned as COALESCE but gives a missing value when its two
   arguments are equal (character values ignoring trailing blanks), else its first.
   Expected: a = . (1 equals 1), b = 1; per row of T (x = 0, 2, -1, 3):
   c = . 2 -1 3; d = x*(q+x) unless it is a zero of either sign: . . . 9;
   e = blank for 'a' (equal to 'a'), 'b' otherwise; f = a missing x stays missing;
   g = coalesce(nullif(x, 2), 99) = 0 99 -1 3. */
create table t (x num, q num, c char(4));
insert into t values (0,-2,'a') values (2,-2,'b') values (-1, 1,'b') values (3, 0,'a');
select nullif(1,1) as a, nullif(1,2) as b from t where x = 0;
select nullif(x, 0) as c, nullif(x*(q+x), 0) as d, nullif(c, 'a ') as e,
       nullif(., x) as f, coalesce(nullif(x, 2), 99) as g from t;
select x from t where nullif(x, 2) is missing;
