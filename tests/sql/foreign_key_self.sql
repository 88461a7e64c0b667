-- qensql: --no-syntax-check
/* Foreign keys into their own table: rows need a parent row of the same table, and the
   referential actions reach rows of the same table, also round a cycle of references.
   Expected by hand: S after the update is 1->3, 2->1, 3->2, 4->1; deleting 2 cascades to
   3 (child of 2), 1 (child of 3) and 4 (child of 1), and the cascade that comes back to 2
   stops there, so S is empty. N: deleting 1 sets the parent of 2 missing; 3 keeps 2. */
create table s (id num primary key, parent num references s on delete cascade);
insert into s values (1, .) values (2, 1) values (3, 2) values (4, 1);
insert into s values (5, 9);
update s set parent = 3 where id = 1;
select id, parent from s order by id;
delete from s where id = 2;
select count(*) as left from s;
create table n (id num primary key, parent num references n on delete set null);
insert into n values (1, .) values (2, 1) values (3, 2);
delete from n where id = 1;
select id, parent from n order by id;
create table r (id num primary key, parent num references r);
insert into r values (1, .) values (2, 1);
delete from r where id = 1;
select id, parent from r order by id;
%put SQLRC=&SQLRC;
