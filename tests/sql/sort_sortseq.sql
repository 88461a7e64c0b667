-- qensql: --no-error-stop --option SORTSEQ=EBCDIC --option MSGLEVEL=I
/* Character keys under the EBCDIC collating sequence: lower case before upper case,
   letters before digits, a blank before every letter; numeric keys are not translated.
   The same rows in DISTINCT come out in the same collated order, and a sort over blocks
   (the first, a table scan) and one over records (the buffered DISTINCT) agree. */
create table c (t char(4), n num);
insert into c values ('b', 2) values ('B', -1) values ('a', 10) values ('A', 0) values ('1', 3)
  values ('z9', 1) values ('z', 1) values ('b', 2);
select t, n from c order by t;
select t from c order by t desc;
select distinct t from c;
select t, n from c order by n, t;
