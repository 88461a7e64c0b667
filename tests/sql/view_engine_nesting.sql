-- qensql: --no-syntax-check --lib NX=views:@TMP@
/* A view read through the view engine that reads itself, directly or through other views,
   is refused naming the loop, and the next statement runs; a view that reads another view
   twice and a chain of 12 views are read; a chain deeper than 32 views is refused naming
   the view where it stops. */
create table nx.e (id num);
insert into nx.e values (1) values (2);
create view nx.r1 as select * from nx.e;
create view nx.r2 as select * from nx.r1;
drop view nx.r1;
create view nx.r1 as select * from nx.r2;
create view nx.self as select * from nx.e;
drop view nx.self;
create view nx.self as select * from nx.self;
select * from nx.r1;
select * from nx.self;
select count(*) as n from nx.e;
create view nx.v1 as select id from nx.e;
create view nx.v2 as select id from nx.v1;
create view nx.v3 as select id from nx.v2;
create view nx.v4 as select id from nx.v3;
create view nx.v5 as select id from nx.v4;
create view nx.v6 as select id from nx.v5;
create view nx.v7 as select id from nx.v6;
create view nx.v8 as select id from nx.v7;
create view nx.v9 as select id from nx.v8;
create view nx.v10 as select id from nx.v9;
create view nx.v11 as select id from nx.v10;
create view nx.v12 as select id from nx.v11;
create view nx.v13 as select id from nx.v12;
create view nx.v14 as select id from nx.v13;
create view nx.v15 as select id from nx.v14;
create view nx.v16 as select id from nx.v15;
create view nx.v17 as select id from nx.v16;
create view nx.v18 as select id from nx.v17;
create view nx.v19 as select id from nx.v18;
create view nx.v20 as select id from nx.v19;
create view nx.v21 as select id from nx.v20;
create view nx.v22 as select id from nx.v21;
create view nx.v23 as select id from nx.v22;
create view nx.v24 as select id from nx.v23;
create view nx.v25 as select id from nx.v24;
create view nx.v26 as select id from nx.v25;
create view nx.v27 as select id from nx.v26;
create view nx.v28 as select id from nx.v27;
create view nx.v29 as select id from nx.v28;
create view nx.v30 as select id from nx.v29;
create view nx.v31 as select id from nx.v30;
create view nx.v32 as select id from nx.v31;
create view nx.v33 as select id from nx.v32;
create view nx.v34 as select id from nx.v33;
create view nx.twice as select a.id, b.id as bid from nx.v3 a, nx.v3 b where a.id = b.id;
select * from nx.twice;
select * from nx.v12;
select * from nx.v34;
select * from nx.v32;
