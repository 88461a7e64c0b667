-- qensql: --debug 0x4000
/* Nested plain inner joins become the query's list of tables with the ON conditions in
   its WHERE, planned like a comma list; a join written INNER JOIN keeps its shape. */
create table p (k num, x num);
insert into p values (1, 10) values (2, 12) values (3, 13);
create table q (k num, y num);
insert into q values (1, 20) values (2, 21);
create table r (k num, z num);
insert into r values (1, 30) values (2, 31);

select p.k, x, y, z from p join q on p.k = q.k join r on r.k = q.k;
select p.k, x, y, z from p join (q join r on r.k = q.k) on p.k = q.k where z > 30;
select p.k, x, y, z from p inner join q on p.k = q.k inner join r on r.k = q.k;
select p.k, x, y from p join q on p.k = q.k;
select p.k, x, y, z from p left join (q join r on r.k = q.k) on p.k = q.k;
