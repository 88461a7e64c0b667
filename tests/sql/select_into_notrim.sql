-- qensql: --no-error-stop
/* NOTRIM on SELECT INTO items reaches the INTO targets through resolution: each item
   keeps or drops the blanks around its values by its own NOTRIM, in one INTO list that
   mixes separated lists and ranges with and without it. */
create table p (name char(8), city char(10));
insert into p values ('Ann', 'Oslo') values ('Bob', '  Rome') values ('Cy', ' ');
select name, city, name, city
  into :n separated by '|' notrim, :c separated by '|', :a1 - :a3, :b1 - :b3 notrim
  from p;
%put n=[&n] c=[&c];
%put a1=[&a1] a2=[&a2] a3=[&a3];
%put b1=[&b1] b2=[&b2] b3=[&b3];
select city into :k separated by ',' notrim from p where name ne 'Cy';
%put k=[&k];
select city into :plain notrim from p where name = 'Bob';
%put plain=[&plain];
