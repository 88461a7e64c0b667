-- qensql: --no-syntax-check
/* One alias given to two sources of a FROM clause is refused naming it (case ignored),
   whether the sources are tables, joined tables, inline views or stored views; a name
   qualified by it is reported ambiguous where it is resolved first (a join's ON). Legal:
   one table under two aliases, an alias reused inside a subquery or inline view (its own
   FROM clause), a table read twice without aliases, a view read twice (it is given the
   aliases vt and vt1). Rows checked with sqlite3 on the same data: the self-join gives
   the four pairs of 1 and 2; the inline view keeps k = 2; the EXISTS over u's k = 1 holds
   for both rows; each unaliased pair of two-row sources gives 4 combinations. */
create table t (k num, v char(2));
create table u (k num, w num);
insert into t values (1, 'a') values (2, 'b');
insert into u values (1, 10) values (3, 30);
create view vt as select * from t;
select * from t t1, t t1;
select * from t a, u A;
select * from t x join u x on x.k = x.k;
select * from t a left join (select * from u) as a on a.k = a.k;
select * from t a, (select * from u a) as b, u c, t a;
select * from vt z, u z;
%put SQLRC=&SQLRC;
select a.k, b.k as bk from t a, t b order by 1, 2;
select x.k from t x, (select k from t x where x.k > 1) as y where x.k = y.k;
select a.k from t a where exists (select * from u a where a.k = 1) order by 1;
select count(*) as n from t, t;
select count(*) as n from vt, vt;
