-- qensql: --no-error-stop
/* With --no-error-stop every statement still runs and sets SQLRC and no statement is only
   checked for syntax; the exit status still says that statements failed (2). */
selct * from nowhere;
%put SQLRC=&SQLRC;
select from;
%put SQLRC=&SQLRC;
commit;
%put SQLRC=&SQLRC;
