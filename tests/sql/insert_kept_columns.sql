-- qensql: --keep-insert-open --no-error-stop
/* The kept INSERT target and the shape of each INSERT. The open table is taken again by
   an INSERT of the same kind of row source into the same table; its column list, in
   another order or with fewer columns, is the statement's own and puts every value into
   its own column. VALUES after SET, or after a query, opens the table afresh; so does an
   INSERT into another table, which closes the kept one. */
create table t (a num, b char(4), c num);
create table u (a num);
insert into t (a, b) values (1, 'x');
insert into t (a, b) values (2, 'y');
insert into t (b, a) values ('z', 3);
insert into t (c) values (40);
insert into t (c, b, a) values (50, 'w', 5);
insert into t set a = 6, c = 60;
insert into t set b = 's', a = 7;
insert into t (a, b, c) select a + 10, b, c from t where a between 1 and 2;
insert into t (a) values (8);
insert into u values (1);
insert into t (a) values (9);
select * from t;
select * from u;
