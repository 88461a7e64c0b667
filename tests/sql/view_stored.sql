-- qensql: --no-syntax-check
/* Stored views: CREATE VIEW stores the view's query; a statement naming the view reads
   it back and expands it in place, views of views and joins of views included; DESCRIBE
   VIEW prints the stored query; a view that names itself stops with an error; a view
   over a dropped view fails naming the missing member. */
create table t (id num, x num, s char(4));
insert into t values (1, 10, 'a'), (2, 20, 'b'), (3, 30, 'c');
create view v as select id, x * 2 as x2, s from t where x > 10;
select * from v;
select v.id, x2 from v where x2 > 50;
create view w(a, b) as select id, s from v;
select * from w order by a desc;
select a.id, b.b from v a, w b where a.id = b.a;
select count(*) as n, sum(x2) as total from v;
insert into t values (4, 40, 'd');
select * from w order by a;
describe view v, w;
create view self as select * from self;
select * from self;
drop view v;
select * from w;
describe view nosuch;
/* One view used many times side by side expands every time; a label with an apostrophe
   comes back doubled in the head line of DESCRIBE VIEW. */
create view one(label='It''s one') as select id from t where id = 2;
select a.id from one a, one b, one c, one d, one e, one f, one g, one h, one i, one j, one k, one l;
describe view one;
