-- qensql: --option MSGLEVEL=I
/* A correlated subquery run again for each new outer row sets the outer row's values into
   its conditions afresh: outer values that alternate (1, 2, 1, 3, 2), a text longer than
   48 characters, a short text, and a missing value, read through an index and by a full
   scan (idxwhere=no). IN and ANY run the subquery again whenever the outer value changes;
   the rows are those of the same statements in SQLite. */
create table o (k num, t char(60), s char(3), v num);
insert into o values (1, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1', 'x', 5),
  (2, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa2', 'y', 15),
  (1, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1', 'x', 25),
  (3, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa3', 'z', 35),
  (2, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa2', 'y', 45),
  (., 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1', 'x', 55);
create table i (k num, t char(60), s char(3), w num);
insert into i values (1, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1', 'x', 10),
  (1, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1', 'x', 30),
  (2, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa2', 'y', 20),
  (3, 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa3', 'w', 40);
create index k on i(k);
create index t on i(t);
select k, v from o where v in (select w - 5 from i where i.k = o.k and i.s = o.s);
select k, v from o where v in (select w - 5 from i(idxwhere=no) where i.k = o.k and i.s = o.s);
select k, v from o where v > any (select w from i where i.t = o.t);
select k, v from o where v > any (select w from i(idxwhere=no) where i.t = o.t);
select k, v from o where v < any (select w from i where i.t = o.t and i.w > o.v - 20);
select k, v from o where v < any (select w from i(idxwhere=no) where i.t = o.t and i.w > o.v - 20);
select k, v from o where v <= all (select w from i where i.s = o.s);
select k, v from o where v <= all (select w from i(idxwhere=no) where i.s = o.s);
