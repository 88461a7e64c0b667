-- qensql: --no-error-stop
/* UNION, EXCEPT and INTERSECT with and without ALL over queries with duplicates on both
   sides: the planner sorts both inputs of EXCEPT and INTERSECT (removing duplicates
   without ALL) and puts a duplicate-removing step above a UNION; an ORDER BY sorts the
   result of a set operation. Numbers, missing values and texts of different lengths. */
create table l (n num, t char(4));
create table r (n num, t char(7));
insert into l values (3, 'c') values (1, 'a') values (2, 'b') values (1, 'a') values (., 'm')
              values (2, 'b') values (2, 'b') values (4, 'd');
insert into r values (2, 'b') values (5, 'e') values (1, 'a') values (2, 'b') values (., 'm')
              values (5, 'e') values (3, 'longer');
select n, t from l union select n, t from r;
select n, t from l except select n, t from r;
select n, t from l except all select n, t from r;
select n, t from l intersect select n, t from r;
select n, t from l intersect all select n, t from r;
select n from l except all select n from r;
select t from r intersect all select t from l;
select n from l union select n from r union select n from l where n > 3;
select n from l where n > 1 intersect select n from r where n < 5 except select n from l where n = 2;
select t from r except all select t from l order by 1 desc;
select n from r union all select n from l where n > 2 order by 1;
