-- qensql: --no-syntax-check
/* A stored view cannot keep a password: a USING LIBNAME clause that gives a password
   option (PASSWORD=, PW=, quoted or not, any case) is refused before the member is
   written, with a message naming the libref and the option but never the value; no view
   of that name exists afterwards, and the statements after it run. */
create table t (id num);
insert into t values (1);
create view secret as select * from t using libname other '/tmp/x' password=hunter2;
select * from secret;
create view secret as select * from t using libname other '/tmp/x' PW = 'two words';
create view secret as select * from t using libname other '/tmp/x=1', libname other2 '/tmp/y' readpw=abc;
describe view secret;
create view secret as select * from t;
select * from secret;
