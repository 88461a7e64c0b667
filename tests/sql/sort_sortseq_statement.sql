-- qensql: --no-error-stop --sortseq ebcdic --option MSGLEVEL=I
/* The same sorts with the collating sequence given as the statement's SORTSEQ= (the
   --sortseq option) instead of the host option: the same order. */
create table c (t char(4), n num);
insert into c values ('b', 2) values ('B', -1) values ('a', 10) values ('A', 0) values ('1', 3)
  values ('z9', 1) values ('z', 1) values ('b', 2);
select t, n from c order by t;
select t from c order by t desc;
select distinct t from c;
select t, n from c order by n, t;
