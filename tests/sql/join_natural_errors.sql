-- qensql: --no-error-stop
/* NATURAL joins refused: a side that offers a column name twice, and a common column
   that is numeric on one side and character on the other. */
create table one (k num, a char(3));
insert into one values (1, 'o1');
create table two (k num, b char(3));
insert into two values (1, 't1');
create table c (k char(3));
insert into c values ('1');

select * from (one join two on one.k = two.k) natural join c;
select * from one natural join (select k, k as k from two) v;
select * from one natural join c;
select k from one natural join c;
/* A plain join of two tables sharing k is only ambiguous where k is used. */
select a, b from one join two on one.k = two.k;
