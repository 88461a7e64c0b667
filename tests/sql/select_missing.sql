-- qensql: --no-error-stop
/* WHERE over missing values: the ordinary and the special missing values, in the table
   and in the condition. Missing values sort below every number, ._ first, then ., then
   .A to .Z; a blank text is a missing text. SQLOBS after each query. */
create table m (id num, x num, c char(4));
insert into m values (1, 5, 'a') values (2, ., 'b') values (3, .a, ' ')
              values (4, .z, 'd') values (5, ._, 'e') values (6, -3, '');
select id, x from m where x is missing;
%put SQLOBS=&SQLOBS;
select id, x from m where x is not missing;
%put SQLOBS=&SQLOBS;
select id, x from m where x = .;
%put SQLOBS=&SQLOBS;
select id, x from m where x = .a;
%put SQLOBS=&SQLOBS;
select id, x from m where x < 0;
%put SQLOBS=&SQLOBS;
select id, x from m where x > .a;
%put SQLOBS=&SQLOBS;
select id, x from m where x < .z;
%put SQLOBS=&SQLOBS;
select id from m where x <= .;
%put SQLOBS=&SQLOBS;
select id from m where x between .a and .z;
%put SQLOBS=&SQLOBS;
select id from m where x in (., .z);
%put SQLOBS=&SQLOBS;
select id, c from m where c is missing;
%put SQLOBS=&SQLOBS;
select id, c from m where c = ' ';
%put SQLOBS=&SQLOBS;
select id from m where x = .b;
%put SQLOBS=&SQLOBS;
select id from m where .;
%put SQLOBS=&SQLOBS;
