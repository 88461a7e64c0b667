-- qensql: --no-syntax-check
selct * from nowhere;
/* Without syntax-check mode a failure still fails the program, and the statements after
   it run as usual (no note that they were only checked). The first statement (the
   options line above runs into it) is a syntax error. */
%put SQLRC=&SQLRC;
grant select on work.t to someone;
%put SQLRC=&SQLRC;
