-- qensql: --no-error-stop
/* Calls of library functions, on columns and on literals (a call of a deterministic
   function on literals is evaluated once, when it is typed). d = 20000 is 04OCT2014
   (day 0 is 01JAN1960). sqrt(-1), exp(1000) and log(0) are not folded: each says at run
   time, once, that its argument is invalid, and gives a missing value. 1/0 gives a
   missing value at run time; 1e308 * 10 a missing value, noted once as every result
   past the largest number is. */
create table p (name char(8), d num);
insert into p values ('alpha', 20000), ('beta', .);
select upcase(name), substr(name, 2, 2), put(d, date9.), year(d) from p;
select upcase('abc') as c, length(trim('  ab  ')) as n, mdy(1, 2, 1960) as m, sqrt(16) as r from p;
select sqrt(-1) as s, exp(1000) as e, log(0) as l from p;
select 1/0 as z, 1e308 * 10 as w from p;
