-- qensql: --no-error-stop
/* INSERT with VALUES and SET: rows with missing values, a column list in another order,
   numbers and texts, a text too long for its column (under the default undo policy that
   statement adds nothing), and statements refused before they run. */
create table people (name char(8), age num, city char(10) label='Home city', score num format=6.1);
insert into people values ('Ann', 31, 'Oslo', 7.25) values ('Bob', ., 'Rome', .);
insert into people (age, name) values (44, 'Cy');
insert into people set name = 'Dee', score = 9.5 set age = 20 + 2, city = 'Lyon';
insert into people values ('Evangeline', 5, 'Bergen', 1);
select * from people;
select name, age from people where age is missing;
/* Refused: a text for a number, too few values, an unknown column, an unknown table. */
insert into people values (1, 2, 3, 4);
insert into people values ('Fay');
insert into people set nosuch = 1;
/* An unknown column in the column list is named once, without a type complaint about
   the value given for it. */
insert into people (nosuch) values (1);
insert into people (name, nosuch) values ('Flo', 'x');
insert into nowhere values (1);
select name into :last from people where city = 'Oslo';
%put last=&last sqlobs=&sqlobs;
/* Refused: a column named twice, in the column list (any case) or in one SET row, would
   keep one of its two values and drop the other; no row is inserted, and a second SET
   row that names another column again is taken on its own. */
insert into people (name, name) values ('Gus', 'Hal');
insert into people (age, name, AGE) select age, name, age from people;
insert into people set name = 'Ivy', name = 'Jo';
insert into people set name = 'Kim', age = 5 set name = 'Lu', age = 6;
select name, age from people where name in ('Gus', 'Hal', 'Ivy', 'Jo', 'Kim', 'Lu');
