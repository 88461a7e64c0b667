-- qensql: --no-syntax-check
/* _LAST_ names the last table made: nothing before the first one, then each new table
   (by columns or by a query) in turn; a CREATE that failed changes nothing. */
select * from _last_;
%put SQLRC=&SQLRC;
create table a (x num);
insert into a values (1) values (2);
select * from _last_;
%put SQLRC=&SQLRC;
create table b as select x * 10 as y from a;
select * from _LAST_;
create table bad (x num, x num);
insert into _last_ values (30);
select * from b;
%put SQLRC=&SQLRC;
