-- qensql: --number
/* Queries over an empty table: message 717, the columns still described with their
   labels and the "Row" column, and SQLOBS 0. */
create table people (name char(8) label='Given name', age num label='Age in years' format=5.1);
select name, age from people where age > 26;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
select name from people where name = 'Zed' and age is missing;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS;
