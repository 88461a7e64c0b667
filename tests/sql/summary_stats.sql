-- qensql: --no-error-stop --debug 0x4000
/* The moment statistics: VAR with n-1, STD, CSS, USS, CV, STDERR, T and PRT through the
   incomplete beta, one value (VAR and its followers missing, CSS 0), no spread (T and
   PRT missing), mean 0 (CV missing, T 0, PRT 1), a value whose square leaves the double
   range (a note, the result missing, the sum still right). */
create table t (k num, x num);
insert into t values (1, 1) values (1, 2) values (1, 3) values (2, 7) values (3, 4) values (3, 4)
              values (4, -1) values (4, 1) values (5, 2e154) values (5, 1);
select k, var(x), std(x), css(x), uss(x), cv(x), stderr(x), t(x), prt(x), sumwgt(x) from t group by k;
select var(x), prt(x) from t where k < 5;
select sum(x), max(x) from t where k = 5;
