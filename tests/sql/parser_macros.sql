-- qensql: --no-syntax-check --set GREETING=hello
/* Macro variables: --set defines one before the program, %let sets, %put writes with
   &NAME and &NAME. resolved; an undefined reference is kept with a warning. A syntax
   error names its line and column and sets SQLRC to 8; the program goes on. */
%let a = 1 ;
%let b=&a.2;
%put a=&a b=&b greeting=&greeting;
%put undefined=&nosuch;
select a from
  where;
%put SQLRC=&SQLRC;
