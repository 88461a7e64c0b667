/* Arithmetic over integer columns goes to the database computed as the host computes it,
   in floating point: PostgreSQL would stop at 32 bits (2000000000 * 2, -(-2147483648)) and
   MariaDB at 64 (2^62 + 2^62). Rows of t7 (k int, b bigint) and the host's answers:
     k = 2000000000, b = 2^62:      k*2 = 4000000000, k+k = 4000000000, -k = -2000000000,
                                    k**2 = k*k = 4e18, b*2 = b+b = 2^63 = 9223372036854775808,
                                    -b = -4611686018427387904, b*b = 2^124 = 2.1267647932558654e37
     k = -2147483648, b = 2^53:     k*2 = k+k = -4294967296, -k = 2147483648, k*k = 2^62,
                                    b*2 = 2^54 = 18014398509481984, b*b = 2^106 = 8.112963841460668e31
     k = 3, b = 3:                  6, 6, -3, 9; 6, -3, 9
     k and b NULL:                  all missing
   sum(k*k) = 4e18 + 2^62 + 9 = 8611686018427387913 (as a double 8611686018427387904);
   sum(b*2) = 2^63 + 2^54 + 6 = 9241386435364257798 (as a double 9241386435364257792).
   k*k > 1e18 holds for the first two rows only; k*2 as a key groups each row alone.
   Every query is also run on native copies of the same rows: both listings must agree. */
connect to odbc as db (dsn=&DSN user=&USER password="&PASSWORD");
execute (create table t7(k int, b bigint)) by db;
execute (insert into t7 values (2000000000, 4611686018427387904), (-2147483648, 9007199254740992), (3, 3),
                               (null, null)) by db;
create table n7 like dbl.t7;
insert into n7 select * from dbl.t7;
%let SYS_SQL_IP_TRACE=note source;

select k, k * 2 as d format=best32., k + k as s format=best32., -k as n format=best32., k ** 2 as p format=best32.
  from dbl.t7 order by k;
%put ITEMS: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select k, k * 2 as d format=best32., k + k as s format=best32., -k as n format=best32., k ** 2 as p format=best32.
  from n7 order by k;
select b * 2 as d format=best32., b + b as s format=best32., -b as n format=best32., b * b as q format=best32.
  from dbl.t7 order by b;
select b * 2 as d format=best32., b + b as s format=best32., -b as n format=best32., b * b as q format=best32.
  from n7 order by b;
select k from dbl.t7 where k * k > 1e18 order by k;
select k from n7 where k * k > 1e18 order by k;
select sum(k * k) as s format=best32., sum(b * 2) as t format=best32., count(*) as c from dbl.t7;
%put SUMS: SYS_SQL_IP_ALL=&SYS_SQL_IP_ALL SQLXOBS=&SQLXOBS;
select sum(k * k) as s format=best32., sum(b * 2) as t format=best32., count(*) as c from n7;
/* Keys of GROUP BY and ORDER BY, a HAVING over a summary and the ON of a join. */
select k * 2 as g format=best32., count(*) as c from dbl.t7 group by k * 2 having sum(k) * 2 > -1e10 order by k * 2;
select k * 2 as g format=best32., count(*) as c from n7 group by k * 2 having sum(k) * 2 > -1e10 order by k * 2;
select a.k, b.b from dbl.t7 a inner join dbl.t7 b on a.k * 2 = b.k + b.k and b.b + b.b > 1e15 order by a.k;
select a.k, b.b from n7 a inner join n7 b on a.k * 2 = b.k + b.k and b.b + b.b > 1e15 order by a.k;

execute (drop table t7) by db;
disconnect from db;
