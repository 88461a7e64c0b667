-- qensql: --no-error-stop
/* The target of UPDATE, DELETE and INSERT may carry an alias: it is opened for change as
   without one, and the alias qualifies its columns. Expected after each change:
   UPDATE  (1, 10, 'one') (2, 0, 'two') (3, 30, 'six')   y of x = 2 set to 0
   DELETE  (1, 10, 'one') (3, 30, 'six')                 the row of x = 2 gone
   INSERT  (1, 10, 'one') (3, 30, 'six') (4, 40, 'new')  one row added */
create table a (x num, y num, c char(3));
insert into a values (1, 10, 'one'), (2, 20, 'two'), (3, 30, 'six');
update a as t set y = 0 where t.x = 2;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
delete from a t where t.y = 0;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
insert into a as t values (4, 40, 'new');
%put sqlobs=&sqlobs sqlrc=&sqlrc;
select * from a;
