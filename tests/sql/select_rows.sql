-- qensql: --no-error-stop
/* SELECT over rows added by INSERT: WHERE conditions, calculated columns and CALCULATED
   references, labels and formats, and SELECT INTO with the macro variables shown by %put. */
create table items (id num, name char(10), price num, qty num);
insert into items values (1, 'bolt', 0.25, 100) values (2, 'nut', 0.1, 250)
                  values (3, 'washer', ., 40) values (4, 'gear', 12.5, .);
select id, name from items where price > 0.2;
select name, price * qty as total format=8.2 label='Line total' from items;
select name, qty / 2 as half, calculated half + 1 as more from items where calculated half > 30;
select name, price * 2 as twice label='Double' format=6.3 from items where name like '%t' or id = 3;
select name from items where id between 2 and 3 and qty in (40, 250);
select upcase(name) as big, qty + 0.5 as plus from items where price is missing;
select name into :first from items where id = 2;
%put first=&first;
select name, qty into :names separated by '/', :q from items;
%put names=&names q=&q sqlobs=&sqlobs;
select id into :none from items where id > 10;
%put sqlobs=&sqlobs;
