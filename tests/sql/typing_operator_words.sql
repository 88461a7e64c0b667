-- qensql: --no-syntax-check
/* Type errors name the operator in words: arithmetic on a character operand, and
   comparisons, BETWEEN and IN whose operands are of different types. */
create table a (n num, c char(4));
insert into a values (1, 'x');
select n + c from a;
select n * c from a;
select - c from a;
select n from a where c < 1;
select n from a where c >= n;
select n from a where n between 'a' and 'b';
select n from a where n <> c;
