-- qensql: --no-error-stop
/* ORDER BY through the sort: one and several keys, ascending and descending, numbers
   with missing values (special missing values ordered among themselves, all below every
   number), character keys of different lengths compared blank-padded, a column that is
   not selected, an expression, and an empty input. */
create table p (name char(10), city char(6), age num, score num);
insert into p
  values ('Ann', 'Oslo', 31, 2.5)
  values ('Bob', 'Rome', 25, .)
  values ('Cy', 'Oslo', ., 7)
  values ('Dee', 'Bonn', 40, -1)
  values ('Eve', 'Rome', 25, 0)
  values ('Al', 'Bonn', .A, 3)
  values ('Zed', 'Oslo', ._, -20);
select name, age from p order by age;
select name, age from p order by age desc;
select city, name from p order by city, name desc;
select name, score from p order by score desc, name;
select name from p order by age, name;
select name, age * 2 as twice from p order by twice desc;
select name from p order by score * -1;
select name, city from p where age > 100 order by name;
select name from p where name = 'Ann' order by age;
/* Character keys of different lengths: 'ab' sorts before 'ab c' and after 'a'. */
create table s (t char(5));
insert into s values ('ab c') values ('ab') values ('a') values ('b') values ('') values ('ab ');
select t, length(t) as n from s order by t;
select t from s order by t desc;
/* With SYS_SQLDIRECTSORT set, the sort pulls the rows of a filter itself. */
%let sys_sqldirectsort = 1;
select name, score from p where score > 0 order by score * -1;
%let sys_sqldirectsort = 0;
select name, score from p where score > 0 order by score * -1;
