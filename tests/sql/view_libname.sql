-- qensql: --no-syntax-check
/* USING LIBNAME folders a stored view names are confined: a relative path, a path with
   "." or ".." parts and a folder that holds anything but a library are refused when the
   view is read, with a message naming the folder; the statements after it run. */
create table t (id num);
insert into t values (1), (2);
create view relative as select * from t using libname other 'some/dir';
select * from relative;
create view dotted as select * from t using libname other '/tmp/../tmp';
select * from dotted;
create view root as select * from t using libname other '/';
select * from root;
create view plain as select * from t;
select * from plain;
