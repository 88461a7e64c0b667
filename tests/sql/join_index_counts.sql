-- qensql: --debug 0x4000 --option MSGLEVEL=I
/* The index join's cost test weighs the driving rows by the index's rows per distinct key
   (2 driving rows against 40 indexed rows: an index join while the 40 keys are distinct,
   none once they are all one key). Counting an index walks all its entries, so its counts
   are kept from one statement to the next while nothing in the library changed; every
   change - an update, a delete and insert, a dropped and remade index - is seen by the
   next statement. The same query is asked before and after each change. */
create table drive (k num, v char(4));
insert into drive values (1, 'd1'), (2, 'd2');
create table big (k num, w char(6));
insert into big values (1,'b1'),(2,'b2'),(3,'b3'),(4,'b4'),(5,'b5'),(6,'b6'),(7,'b7'),(8,'b8'),(9,'b9'),(10,'b10'),(11,'b11'),(12,'b12'),(13,'b13'),(14,'b14'),(15,'b15'),(16,'b16'),(17,'b17'),(18,'b18'),(19,'b19'),(20,'b20'),(21,'b21'),(22,'b22'),(23,'b23'),(24,'b24'),(25,'b25'),(26,'b26'),(27,'b27'),(28,'b28'),(29,'b29'),(30,'b30'),(31,'b31'),(32,'b32'),(33,'b33'),(34,'b34'),(35,'b35'),(36,'b36'),(37,'b37'),(38,'b38'),(39,'b39'),(40,'b40');
create index k on big(k);
select v, w from drive, big where drive.k = big.k order by v, w;
select v, w from drive, big where drive.k = big.k order by v, w;
update big set k = 1;
select count(*) as n from drive, big where drive.k = big.k;
select count(*) as n from drive, big where drive.k = big.k;
delete from big;
insert into big values (1,'b1'),(2,'b2'),(3,'b3'),(4,'b4'),(5,'b5'),(6,'b6'),(7,'b7'),(8,'b8'),(9,'b9'),(10,'b10'),(11,'b11'),(12,'b12'),(13,'b13'),(14,'b14'),(15,'b15'),(16,'b16'),(17,'b17'),(18,'b18'),(19,'b19'),(20,'b20'),(21,'b21'),(22,'b22'),(23,'b23'),(24,'b24'),(25,'b25'),(26,'b26'),(27,'b27'),(28,'b28'),(29,'b29'),(30,'b30'),(31,'b31'),(32,'b32'),(33,'b33'),(34,'b34'),(35,'b35'),(36,'b36'),(37,'b37'),(38,'b38'),(39,'b39'),(40,'b40');
select v, w from drive, big where drive.k = big.k order by v, w;
update big set k = 2 where k > 2;
drop index k from big;
create index k on big(k);
select count(*) as n from drive, big where drive.k = big.k;
