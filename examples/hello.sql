/* A first program: macro variables and the status of each statement. */
%let greeting = Hello from qen;
%put &greeting;
commit;
%put The last statement ended with SQLRC=&SQLRC;
