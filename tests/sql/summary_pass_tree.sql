-- qensql: --no-error-stop --debug 0x4
/* The trees the data-flow pass receives from the summary-function pass: an AGGR step
   with its TLST of summary results and SLST of inputs over an intermediate SELECT that
   took the WHERE; a GROUP BY without summaries as a SORT. */
create table one (a num, b char(8));
select count(*) from one where a > 1;
select a from one group by a;
