-- qensql: --no-syntax-check --lib NX=views:@TMP@
/* A library assigned with views: is handed to the view engine, whose answer marks it
   "views not expanded": SQL does not expand its views but reads and changes them through
   the engine (the same rows as on the table: ids 2 and 4 read; id 1 set to 0, id 2
   deleted); its tables read and change as usual, a missing member is named, and the
   same view stored in WORK expands. */
create table nx.e (id num, sal num, dept char(1));
insert into nx.e values (1, 10, 'A') values (2, 20, 'A') values (3, 30, 'B') values (4, 40, 'A');
create view nx.va as select id, sal, dept from nx.e where dept = 'A';
select id from nx.va where id > 1;
update nx.va set sal = 0 where id = 1;
delete from nx.va where id = 2;
select * from nx.e order by id;
select id from nx.nosuch;
create view va as select id, sal, dept from nx.e where dept = 'A';
select id from va where id > 1;
