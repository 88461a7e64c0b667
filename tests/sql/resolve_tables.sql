-- qensql: --no-error-stop
/* Table references: unknown tables and librefs, data-set options, a qualifier naming
   no table around a derived table. */
create table one (a num, b char(8));

validate select * from nosuch;
select * from nosuch;
select * from work.nosuch;
validate select * from nolib.one;
validate select a from one(cntllev=rec);
validate select a from one(bogus=1);
validate select x.a from one as o;
