-- qensql: --no-error-stop
/* Conditions a table scan can evaluate itself (the data-flow pass hands them to the
   table services): comparisons, IN, BETWEEN, LIKE, CONTAINS, SOUNDS LIKE, IS MISSING,
   truncated comparison, arithmetic, dates, library functions, PUT and INPUT; ANDed with
   a condition on a calculated column, which stays with the filter above the scan.
   Every result is the one the filter alone gives. SQLOBS after each query. */
create table w (id num, x num, c char(8), d num format=date9.);
insert into w values (1, 5, 'apple', '01JAN2020'd) values (2, ., 'Berry', '15MAR2021'd)
              values (3, 12, 'cherry', .) values (4, -3, ' ', '01JAN2020'd)
              values (5, 7, 'banana', '31DEC2019'd) values (6, 20, 'Apricot', '02JAN2020'd);
select id from w where x > 6;
%put SQLOBS=&SQLOBS;
select id from w where x in (5, 20, 99);
%put SQLOBS=&SQLOBS;
select id from w where x not between 5 and 12;
%put SQLOBS=&SQLOBS;
select id from w where c like 'b%' or c contains 'rr';
%put SQLOBS=&SQLOBS;
select id from w where c =* 'chery';
%put SQLOBS=&SQLOBS;
select id from w where x is missing or c is missing or d is missing;
%put SQLOBS=&SQLOBS;
select id from w where c eqt 'Ap';
%put SQLOBS=&SQLOBS;
select id from w where x * 2 + 1 > 15 and not (x = 20);
%put SQLOBS=&SQLOBS;
select id from w where d >= '01JAN2020'd;
%put SQLOBS=&SQLOBS;
select id from w where upcase(c) like 'AP%';
%put SQLOBS=&SQLOBS;
select id from w where round(x / 3) = 4 or index(c, 'an') > 0;
%put SQLOBS=&SQLOBS;
select id from w where put(x, 3.) = ' 12' or input(put(x, 3.), 3.) = 7;
%put SQLOBS=&SQLOBS;
select id, x + 1 as y from w where calculated y > 8 and x < 20;
%put SQLOBS=&SQLOBS;
