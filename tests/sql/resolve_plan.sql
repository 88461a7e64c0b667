-- qensql: --no-error-stop --debug 0x4000
/* The plan report of a one-table query (debug bit 0x4000). */
create table one (a num, b char(8));
validate select b from one where a = 1;
