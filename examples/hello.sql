/* A first program: a table, a few rows, a query. */
create table greetings (id num label='Number', text char(20) label='Greeting');
insert into greetings values (1, 'Hello') values (2, 'from qen');
select id, text from greetings where id > 0;
%put The query selected &SQLOBS rows.;
