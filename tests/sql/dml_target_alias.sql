-- qensql: --no-syntax-check
/* UPDATE, DELETE and INSERT whose target carries an alias open the target for writing:
   the alias may qualify the columns of SET and WHERE, with or without AS; the same
   table read twice under two aliases next to it. Expected rows: (1, 10) becomes 5 then
   6, (2, 20) becomes 21 and is deleted, (3, 30) is added. */
create table e (id num, sal num);
insert into e values (1, 10), (2, 20);
update e as x set sal = 5 where x.id = 1;
update e y set sal = y.sal + 1;
delete from e as x where x.id = 2;
insert into e as x values (3, 30);
select * from e as z order by id;
select z.id, w.sal from e as z, e as w where z.id = w.id order by z.id;
