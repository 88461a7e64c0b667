-- qensql: --no-error-stop
selct * from nowhere;
/* With failures not failing the program, every statement still runs and sets SQLRC, and
   the program ends with status 0. The first statement (the options line above runs into
   it) is a syntax error. */
%put SQLRC=&SQLRC;
select from;
%put SQLRC=&SQLRC;
commit;
%put SQLRC=&SQLRC;
