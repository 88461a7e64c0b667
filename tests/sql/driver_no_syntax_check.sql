-- qensql: --no-syntax-check
/* Without syntax-check mode a failure still fails the program, and the statements after
   it run as usual (no note that they were only checked). */
selct * from nowhere;
%put SQLRC=&SQLRC;
grant select on work.t to someone;
%put SQLRC=&SQLRC;
