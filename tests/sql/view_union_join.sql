/* A UNION JOIN stored in a view reads like the same UNION JOIN written in the query:
   every row of either table once, with the other table's columns missing (3 rows here:
   the two of a and the one of b). A view over that view and a WHERE on it work too. */
create table a (x num);
insert into a values (1) values (2);
create table b (y num);
insert into b values (7);
create view u as select * from a union join b;
select * from u order by x, y;
select * from a union join b order by x, y;
create view u2 as select x, y from u where y is missing;
select * from u2 order by x;
