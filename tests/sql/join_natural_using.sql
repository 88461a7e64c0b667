-- qensql: --no-error-stop
/* JOIN ... USING: the named columns are the join's equalities and are shown once, like
   the common columns of a NATURAL join; other columns of the same name stay apart. */
create table p (k num, m char(2), x num);
insert into p values (1, 'a', 10) values (1, 'b', 11) values (2, 'a', 12);
create table q (m char(2), k num, y num);
insert into q values ('a', 1, 20) values ('b', 2, 21) values ('a', 2, 22);
create table r (k num, z num);
insert into r values (1, 30) values (2, 31) values (5, 35);

select * from p join q using (k);
select * from p join q using (k, m);
select k, p.m, q.m as qm from p join q using (k) where x > 10;
select k, z, x from r left join p using (k);

/* Inline views, and a table joined with itself on all its columns. */
select * from (select k, x from p) u left join (select k, z from r) v using (k);
select * from r u join r v using (k, z);

/* A USING column that one side lacks, and one that neither has. */
select * from p join r using (m);
select * from p join q using (nosuch);

/* After p JOIN q USING (m), p.k and q.k are two columns: a further USING (k) or NATURAL
   join over them is ambiguous; with USING (k, m) k is one column again. */
select * from p join q using (m) join r using (k);
select * from p join q using (m) natural join r;
select * from p join q using (k, m) join r using (k);
