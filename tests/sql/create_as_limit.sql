-- qensql: --output-row-limit 2 --no-error-stop
/* CREATE TABLE AS under an output-row limit: the rows written before the limit make the
   table; a query with fewer rows is not stopped. */
create table src (k num, v char(2));
insert into src values (1, 'a') values (2, 'b');
insert into src values (3, 'c') values (4, 'd');
create table cut as select k, v from src;
%put SQLOBS=&SQLOBS SQLRC=&SQLRC;
select * from cut;
create table small as select k from src where k = 3;
%put SQLOBS=&SQLOBS SQLRC=&SQLRC;
select * from small;
