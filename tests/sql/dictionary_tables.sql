-- qensql: --no-error-stop --no-syntax-check --lib MINE=@TMP@
/* The dictionary tables read back what the libraries hold, as the statement sees them.
   WORK gets a parent table P (a primary key, a NOT NULL column, labels and formats) and
   a child Q (UNIQUE, CHECK and a foreign key with its rules); library MINE gets table R.
   Libraries come in libref order (MINE before WORK), members in name order. */
create table p (id num primary key label='Key', name char(10) not null format=$12. label='Name',
                born num format=date9. informat=date9.);
create table q (pid num, code char(2), amount num, constraint u1 unique (code),
                constraint ck check (amount >= 0),
                constraint fk foreign key (pid) references p on delete set null on update cascade);
create table mine.r (v char(1));
insert into p values (1, 'one', '01JAN2000'd), (2, 'two', .);
insert into q values (1, 'a', 5), (1, 'b', 0), (2, 'c', 7);
/* TABLES: rows as inserted (P 2, Q 3, R 0); the record length adds the column lengths
   (P 8+10+8 = 26, Q 8+2+8 = 18, R 1); no table is sorted or has a listed index. Dates
   are those of the run, so only their order is shown. */
select memname, nobs from dictionary.tables where libname = 'WORK';
select libname, memname, memtype, nobs, obslen, nvar, num_indexes, sorted,
       crdate > '01JAN2020:00:00:00'dt as recent, modate >= crdate as in_order
  from dictionary.tables;
/* COLUMNS: type, length, offset in the record, number, label, formats, NOT NULL (the
   primary key and the NOT NULL column). */
select c.libname, c.memname, c.name, c.type, c.length, c.npos, c.varnum, c.label, c.format,
       c.informat, c.notnull
  from dictionary.columns c;
/* INDEXES: the indexes behind constraints are not listed, and no other index exists. */
select * from dictionary.indexes;
/* TABLE_CONSTRAINTS: every constraint with its kind and columns; the foreign key also
   names its parent and rules. Unnamed constraints get generated names. */
select * from dictionary.table_constraints;
/* Names in any case, an alias, a join of two dictionary tables, a summary, and a
   dictionary table inside subqueries. Expected: the three columns of P with its row
   count, the count of columns per table (P 3, Q 3, R 1), the rows of P whose name is a
   column of Q (none: no column of Q is called 'one' or 'two'), and both rows of P (R
   is one table). */
select c.name, t.nobs from Dictionary.Tables as t, dictionary.COLUMNS c
  where t.memname = c.memname and t.memname = 'P' and t.libname = c.libname;
select memname, count(*) as columns from dictionary.columns group by memname;
select id from p where name in (select name from dictionary.columns where memname = 'Q');
select id from p where (select count(*) from dictionary.tables where memname = 'R') = 1;
/* Refused: a name that is not a dictionary table, and a dictionary table as the target
   of a change. */
select * from dictionary.nosuch;
%put sqlobs=&sqlobs sqlrc=&sqlrc;
update dictionary.tables set nobs = 0;
%put sqlrc=&sqlrc;
delete from dictionary.columns;
%put sqlrc=&sqlrc;
/* A table dropped is gone from the dictionary; a table made later appears. */
drop table mine.r;
create table s (w num);
select libname, memname, nobs from dictionary.tables;
