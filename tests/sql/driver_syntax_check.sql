/* A syntax error fails the statement (SQLRC 8) and the program; the statements after it
   are only checked for syntax, each followed by a note. */
selct * from nowhere;
%put after the error SQLRC=&SQLRC SQLOBS=&SQLOBS;
grant select on work.t to someone;
%put after the next statement SQLRC=&SQLRC;
commit;
