-- qensql: --debug 0x4000
/* The plan report of INSERT ... SELECT (debug bit 0x4000): the INSERT prints no step lines
   of its own; its query is reported in the subquery section, with a WHERE pushed into
   the scan and with a subquery of its own (reported through the inner subquery). The
   query's wrapper is gone by the time the report is printed: the report reads the query
   itself. */
create table t (k num, v num);
insert into t values (1, 2), (3, 4), (5, 6);
create table r (k num, v num);
insert into r select * from t;
insert into r select * from t where k > 1;
insert into r select k, v from t where k in (select k from t where v > 4);
select * from r order by k, v;
