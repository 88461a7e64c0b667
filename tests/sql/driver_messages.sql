/* Statements the driver answers with a message and does not run (GRANT, SET, COMMIT,
   ROLLBACK); each still sets the status macro variables. */
grant select on work.t to someone;
%put SQLRC=&SQLRC SQLOBS=&SQLOBS SQLOOPS=&SQLOOPS SQLXOBS=&SQLXOBS;
set x = 1;
commit;
rollback;
%put SQLRC=&SQLRC;
