-- qensql: --no-syntax-check --debug 0x100
-- log-may-hold: host service failed with code (for now: a missing table still reaches the log as a raw host code)
/* The statement trees of CREATE and DROP as diagrams in the log: column definitions with
   their constraints, a table constraint holding a small query, and a DROP list. */
create table p (k num primary key, v char(4) label='Vee' format=$6.);
create table t (x num not null references p on delete cascade,
                constraint q check (x in (select k from p where k > 1 and v = 'a')) message='bad x');
drop table t, p;
