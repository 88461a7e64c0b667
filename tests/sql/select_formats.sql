-- qensql: --number
/* Labels and formats of result columns, with the "Row" column: the column's own label
   and format from the table (w.d, DOLLAR, DATE9., $w.), and those given to calculated
   columns and to plain columns in the query; missing values and a value too wide for
   its format. */
create table f (id num label='Ident', amt num format=dollar10.2, d num format=date9.,
                s char(10) format=$5., r num format=6.2);
insert into f values (1, 1234.5, 0, 'abcdefghij', 3.14159)
              values (2, -7, 22000, 'xy', .)
              values (3, ., ., '', 123456.7);
select id, amt, d, s, r from f;
%put SQLOBS=&SQLOBS;
/* The listing masks DATE9. values as dates of the run; the same texts joined by "_"
   escape the mask, so the formatted dates are checked here. */
select d, d + 1 format=date9. into :days separated by '_', :next separated by '_' from f;
%put days=&days next=&next;
select id, amt * 2 as twice format=dollar12.2 label='Twice the amount',
       d + 1 as next format=date9. label='Next day', r * 1 as plain
  from f where id > 1;
%put SQLOBS=&SQLOBS;
select id label='Number', r format=8.3, s format=$2. label='Two', amt format=dollar6.
  from f;
%put SQLOBS=&SQLOBS;
select s, s || '!' as bang format=$3. label='Short' from f where s is not missing;
%put SQLOBS=&SQLOBS;
