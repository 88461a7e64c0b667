-- qensql: --keep-insert-open --no-error-stop
/* With the INSERT target kept open, consecutive INSERTs into one table with a row source
   of the same kind reuse the open table; another table, another kind of row source, a
   failing INSERT or another statement closes it, and every row arrives once. Under an
   undo policy an INSERT ... SELECT may have reopened its target to stage rows, so the
   INSERT after it opens the table afresh. */
create table t (a num, b char(4));
create table u (a num, b char(4));
insert into t values (1, 'x');
insert into t values (2, 'y') values (3, 'z');
insert into t set a = 4, b = 'w';
insert into u values (10, 'u1');
insert into t values (5, 'v');
insert into t select a, b from u;
insert into t select a + 1, b from u;
insert into t values ('bad', 'r');
insert into t values (6, 'q');
select * from t;
insert into t values (7, 'p');
select * from t where a > 5;
/* A kept target that the next INSERT also reads: the rows added through the kept
   handle are read back once, the rows being added are not. */
create table s (a num);
insert into s values (1) values (2);
insert into s select a + 10 from s;
insert into s select a + 100 from s;
select * from s;
/* A kept target whose INSERT fails and is undone by the engine: the rows of the earlier
   INSERT stay, and the next INSERT opens the table afresh. */
create table k (id num primary key);
insert into k values (1);
insert into k values (2) values (1) values (3);
insert into k values (4);
insert into k values (5);
select * from k;
