-- qensql: --no-error-stop --debug 0x4000
/* GROUP BY without summary functions: the outermost query is sorted by the GROUP BY
   items (note 26, SQLRC 4); in a subquery the GROUP BY is dropped (note 29). */
create table one (a num, b char(8));
insert into one values (2, 'x') values (1, 'y') values (2, 'z') values (1, 'w');
select a from one group by a;
%put SQLRC=&SQLRC;
select a, b from one group by b, a;
/* GROUP BY a select alias, of a column and of an expression. */
select a as k from one group by k;
select a * 10 as k, b from one group by k;
/* The INTO list goes with the sort. */
select a into :first from one group by a;
%put first=&first;
validate select b from one where a in (select a as k from one group by k);
%put SQLRC=&SQLRC;
