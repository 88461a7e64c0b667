-- qensql: --no-error-stop --page-size 512 --debug-text "xmempages=2" --join-method hash --debug 0x4000
/* Hash joins whose build side outgrows both the table and the page budget: pages of 512
   bytes, two of them in memory. big holds k = 1 .. 2048 (twice for k <= 64) and small
   the 682 multiples of 3 up to 2046, so the table of 16-byte build rows (about 20 to a
   page) is written out as many images, and the probe rows kept for their replay spill
   from the two pages to the page file. Every pair still arrives once. Independent sums:
   multiples of 3 up to 2046 sum to 3 x (682 x 683 / 2) = 698709; the 21 multiples of 3
   up to 63 sum to 693, met twice in big. v = 10 k. */
create table big (k num, pad char(20));
insert into big values (1, 'a') values (2, 'b') values (3, 'c') values (4, 'd');
insert into big select k + 4, pad from big;
insert into big select k + 8, pad from big;
insert into big select k + 16, pad from big;
insert into big select k + 32, pad from big;
insert into big select k + 64, pad from big;
insert into big select k + 128, pad from big;
insert into big select k + 256, pad from big;
insert into big select k + 512, pad from big;
insert into big select k + 1024, pad from big;
insert into big select k, 'again' from big where k <= 64;
create table small (k num, v num);
insert into small select k, k * 10 from big where mod(k, 3) = 0 and pad ne 'again';
create table r (k num, v num);
insert into r select big.k, small.v from big, small where big.k = small.k;
%put sqlobs=&sqlobs;
select count(*) as pairs, sum(k) as keys, sum(v) as vals from r;
select count(*) as pairs from r where k <= 64;
select count(*) as pairs, sum(big.k) as keys from big, small where big.k = small.k and small.v > 20000;
