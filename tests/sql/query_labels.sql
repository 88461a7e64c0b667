/* Labels and formats on plain columns and on calculated ones, over real rows. */
create table parts (name char(8) label='Part name', price num, qty num);
insert into parts values ('bolt', 0.25, 100) values ('nut', 0.1, 250) values ('gear', 12.5, .);
select name label='Part', price format=8.2, qty, price * qty as total format=10.2 label='Total'
  from parts where qty > 0;
select name from parts where qty is missing;
