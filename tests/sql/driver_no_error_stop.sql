-- qensql: --no-error-stop
/* With failures not failing the program, every statement still runs and sets SQLRC, no
   statement is only checked for syntax, and the program ends with status 0. */
selct * from nowhere;
%put SQLRC=&SQLRC;
select from;
%put SQLRC=&SQLRC;
commit;
%put SQLRC=&SQLRC;
