-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=4" --join-method loop
/* A step-loop join (the join-method override) whose left input is larger than the pages
   kept in memory: with pages of 512
   bytes and a budget of four, the 256 left rows (seven to a page) spill to the page file
   and are read back once for each page of right rows (four to a page); every pair
   arrives exactly once. A full join over the same inputs keeps the match marks of the
   spilled pages. */
create table big (n num, pad char(60));
insert into big values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into big select n + 4, pad from big;
insert into big select n + 8, pad from big;
insert into big select n + 16, pad from big;
insert into big select n + 32, pad from big;
insert into big select n + 64, pad from big;
insert into big select n + 128, pad from big;
%put sqlobs=&sqlobs;
create table small (m num, note char(100));
insert into small values (1, 'x') values (2, 'x') values (3, 'x') values (4, 'x')
                  values (5, 'x') values (6, 'x') values (7, 'x') values (8, 'x')
                  values (9, 'x') values (10, 'x') values (11, 'x') values (12, 'x');

/* Every pair once: 256 x 12 pairs; one left row meets each right row once, and one
   right row each left row once. */
create table pairs (n num, m num);
insert into pairs select n, m from big, small;
%put sqlobs=&sqlobs;
select * from pairs where n = 200;
select * from pairs where m = 7 and n > 250;
select * from pairs where m = 12;
%put sqlobs=&sqlobs;

/* Only the pairs that meet a condition. */
select n, m from big, small where n = m * 20;

/* A full join: the matched pairs, then the unmatched rows of each side. */
create table fj (n num, m num);
insert into fj select n, m from big full join small on n = m * 21;
%put sqlobs=&sqlobs;
select * from fj where m is not missing or n > 250;
