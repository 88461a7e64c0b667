-- qensql: --no-error-stop --no-loop-note --debug 0x4000
/* With notes suppressed a GROUP BY without summaries still sorts and still says so,
   but the statement keeps SQLRC 0. */
create table one (a num);
insert into one values (2) values (1);
select a from one group by a;
%put SQLRC=&SQLRC;
