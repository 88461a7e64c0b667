-- qensql: --no-error-stop --join-method loop
/* The statements of join_index.sql as step-loop joins (the join-method override). The index join: an equijoin reads one input through an index of the other table's
   join-key columns, one keyed probe per driving row (debug bit 0x4000 prints the plan,
   MSGLEVEL=I names the index). Inner and left joins over keys that repeat (1 twice in
   big, 2 twice in small), keys that are missing on one side (77) and missing values (a
   missing value equals a missing value, as everywhere in this system), a left join whose
   ON refuses every matching row, empty tables on either side, a composite index over a
   number and a text whose driving text is longer than the indexed column (a tail that is
   not blank is never looked up), the index join inside a correlated subquery run once
   per outer row, the cost test refusing an index for a driving input as large as the
   table (a merge or hash join instead) unless FORCEINDEX asks for it (NOFORCEINDEX does
   not), and an index dropped between two statements. join_index_loop.sql runs the same
   statements as step-loop joins; both listings must be the same. */
create table small (k num, v char(4));
create table big (k num, w char(6));
create table mid (k num, m char(4));
insert into small values (1, 's1'), (2, 's2'), (2, 's2b'), (77, 's77'), (., 'sm');
insert into big values (1,'b1'),(2,'b2'),(3,'b3'),(4,'b4'),(5,'b5'),(6,'b6'),(7,'b7'),(8,'b8'),(9,'b9'),(10,'b10'),(11,'b11'),(12,'b12'),(13,'b13'),(14,'b14'),(15,'b15'),(16,'b16'),(17,'b17'),(18,'b18'),(19,'b19'),(20,'b20'),(21,'b21'),(22,'b22'),(23,'b23'),(24,'b24'),(25,'b25'),(26,'b26'),(27,'b27'),(28,'b28'),(29,'b29'),(30,'b30'),(31,'b31'),(32,'b32'),(33,'b33'),(34,'b34'),(35,'b35'),(36,'b36'),(37,'b37'),(38,'b38'),(39,'b39'),(40,'b40'),(.,'bm'),(1,'b1b');
insert into mid values (1,'m1'),(2,'m2'),(3,'m3'),(4,'m4'),(5,'m5'),(6,'m6'),(7,'m7'),(8,'m8'),(9,'m9'),(10,'m10'),(11,'m11'),(12,'m12'),(13,'m13'),(14,'m14'),(15,'m15'),(16,'m16'),(17,'m17'),(18,'m18'),(19,'m19'),(20,'m20'),(21,'m21'),(22,'m22'),(23,'m23'),(24,'m24'),(25,'m25'),(26,'m26'),(27,'m27'),(28,'m28'),(29,'m29'),(30,'m30'),(31,'m31'),(32,'m32'),(33,'m33'),(34,'m34'),(35,'m35'),(36,'m36'),(37,'m37'),(38,'m38'),(39,'m39'),(40,'m40');
create index k on big(k);
select * from small, big where small.k = big.k order by v, w;
select * from big, small where big.k = small.k order by v, w;
select * from small left join big on small.k = big.k order by v, w;
select * from small left join big on small.k = big.k and big.w = 'zz' order by v, w;
select v, w from small, big where small.k = big.k and w ne 'b1' order by v, w;
create table none (k num, w char(6));
create index k on none(k);
select * from small, none where small.k = none.k;
select * from small left join none on small.k = none.k order by v;
select * from none, big where none.k = big.k;
create table outs (k num, v char(4));
insert into outs select * from small;
select v from outs where exists (select * from small, big where small.k = big.k and small.v = outs.v and big.w like 'b%') order by v;
select m, w from mid, big where mid.k = big.k order by m, w;
%let SQLMAGIC=NOFORCEINDEX;
select m, w from mid, big where mid.k = big.k order by m, w;
%let SQLMAGIC=FORCEINDEX;
select m, w from mid, big where mid.k = big.k order by m, w;
%let SQLMAGIC=;
create table pairs (a num, b char(8), p char(4));
insert into pairs values (1, 'abcdefgh', 'p1'), (1, 'abc', 'p2'), (2, 'abc', 'p3'), (1, 'abcdefgh', 'p4'), (3, 'zz', 'p5'), (4, 'q', 'p6'), (5, 'r', 'p7'), (6, 's', 'p8'), (7, 't', 'p9'), (8, 'u', 'p10'), (10, 'k0', 'x0'),(11, 'k1', 'x1'),(12, 'k2', 'x2'),(13, 'k3', 'x3'),(14, 'k4', 'x4'),(15, 'k5', 'x5'),(16, 'k6', 'x6'),(17, 'k7', 'x7'),(18, 'k8', 'x8'),(19, 'k9', 'x9'),(20, 'k10', 'x10'),(21, 'k11', 'x11'),(22, 'k12', 'x12'),(23, 'k13', 'x13'),(24, 'k14', 'x14'),(25, 'k15', 'x15'),(26, 'k16', 'x16'),(27, 'k17', 'x17'),(28, 'k18', 'x18'),(29, 'k19', 'x19'),(30, 'k20', 'x20'),(31, 'k21', 'x21'),(32, 'k22', 'x22'),(33, 'k23', 'x23'),(34, 'k24', 'x24'),(35, 'k25', 'x25'),(36, 'k26', 'x26'),(37, 'k27', 'x27'),(38, 'k28', 'x28'),(39, 'k29', 'x29'),(40, 'k30', 'x30'),(41, 'k31', 'x31'),(42, 'k32', 'x32'),(43, 'k33', 'x33'),(44, 'k34', 'x34'),(45, 'k35', 'x35'),(46, 'k36', 'x36'),(47, 'k37', 'x37'),(48, 'k38', 'x38'),(49, 'k39', 'x39');
create index ab on pairs(a, b);
create table probe (a num, b char(10), q char(4));
insert into probe values (1, 'abcdefgh', 'q1'), (1, 'abcdefghxy', 'q2'), (1, 'abc', 'q3'), (2, 'abc', 'q4'), (3, 'zz', 'q5');
select q, p from probe, pairs where probe.a = pairs.a and probe.b = pairs.b order by q, p;
select q, p from probe left join pairs on probe.a = pairs.a and probe.b = pairs.b order by q, p;
drop index k from big;
select * from small, big where small.k = big.k order by v, w;
