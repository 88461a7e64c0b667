# The queries of the decision-support benchmark (bench/decision_support.py), written once
# in the SQL every engine here reads alike. `{n}` follows the alias of a computed number:
# qensql prints it with 16 significant places there (format=best16.), the other engines
# need nothing. A query with a row count wants only its first rows: LIMIT for the peers,
# --output-row-limit for qensql. Numbers are doubles everywhere, so no division is an
# integer division; no query compares a NULL.
QUERIES = [
    ("pricing summary", 0, """
select l_flag, count(*) as lines, sum(l_qty) as qty{n}, sum(l_price) as price{n},
       avg(l_disc) as disc{n}, sum(l_price * (1 - l_disc)) as net{n}
from lineitem where l_ship <= 19980601 group by l_flag order by l_flag"""),
    ("orders by year and priority, HAVING", 0, """
select o_year, o_priority, count(*) as n, sum(o_total) as total{n}
from orders group by o_year, o_priority having count(*) > 10 order by o_year, o_priority"""),
    ("segment revenue, 2 tables", 0, """
select c_segment, count(*) as n, sum(o_total) as total{n}
from customer, orders where c_key = o_cust and o_year = 1995 group by c_segment order by c_segment"""),
    ("nation revenue, 4 tables", 0, """
select n_name, sum(l_price * (1 - l_disc)) as revenue{n}
from lineitem, orders, customer, nation
where l_order = o_key and o_cust = c_key and c_nation = n_key and o_year = 1996
group by n_name order by n_name"""),
    ("local supplier volume, 6 tables", 0, """
select n_name, sum(l_price * (1 - l_disc)) as revenue{n}
from customer, orders, lineitem, supplier, nation, region
where c_key = o_cust and l_order = o_key and l_supp = s_key and c_nation = s_nation
  and s_nation = n_key and n_region = r_key and r_name = 'ASIA' and o_year = 1994
group by n_name order by n_name"""),
    ("forecast revenue, 1 table", 0, """
select sum(l_price * l_disc) as revenue{n} from lineitem
where l_year = 1994 and l_disc between 0.05 and 0.07 and l_qty < 24"""),
    ("volume between nations, 6 tables", 0, """
select n1.n_name as supp_nation, n2.n_name as cust_nation, l_year, sum(l_price * (1 - l_disc)) as revenue{n}
from supplier, lineitem, orders, customer, nation n1, nation n2
where s_key = l_supp and o_key = l_order and c_key = o_cust and s_nation = n1.n_key
  and c_nation = n2.n_key and l_year between 1995 and 1996
  and ((n1.n_name = 'FRANCE' and n2.n_name = 'GERMANY') or (n1.n_name = 'GERMANY' and n2.n_name = 'FRANCE'))
group by n1.n_name, n2.n_name, l_year order by supp_nation, cust_nation, l_year"""),
    ("market share, 8 tables", 0, """
select o_year, sum(case when n2.n_name = 'BRAZIL' then l_price * (1 - l_disc) else 0 end)
       / sum(l_price * (1 - l_disc)) as share{n}
from part, supplier, lineitem, orders, customer, nation n1, nation n2, region
where p_key = l_part and s_key = l_supp and l_order = o_key and o_cust = c_key
  and c_nation = n1.n_key and n1.n_region = r_key and r_name = 'AMERICA' and s_nation = n2.n_key
  and o_year between 1995 and 1996 and p_type like 'ECONOMY%'
group by o_year order by o_year"""),
    ("product profit, 5 tables", 0, """
select n_name, o_year, sum(l_price * (1 - l_disc) - l_qty * 0.7 * p_price) as profit{n}
from part, supplier, lineitem, orders, nation
where s_key = l_supp and p_key = l_part and o_key = l_order and s_nation = n_key and p_name like '%green%'
group by n_name, o_year order by n_name, o_year"""),
    ("returned items, top 20 customers", 20, """
select c_key, c_name, sum(l_price * (1 - l_disc)) as revenue{n}, n_name
from customer, orders, lineitem, nation
where c_key = o_cust and l_order = o_key and o_year = 1993 and l_flag = 'R' and c_nation = n_key
group by c_key, c_name, n_name order by revenue desc, c_key"""),
    ("IN subquery", 0, """
select o_priority, count(*) as n from orders
where o_cust in (select c_key from customer where c_segment = 'MACHINERY') and o_year = 1997
group by o_priority order by o_priority"""),
    ("EXISTS, correlated", 0, """
select o_priority, count(*) as n from orders
where o_year = 1995 and exists (select * from lineitem where l_order = o_key and l_qty >= 49)
group by o_priority order by o_priority"""),
    ("NOT EXISTS, correlated", 0, """
select c_segment, count(*) as n from customer
where not exists (select * from orders where o_cust = c_key)
group by c_segment order by c_segment"""),
    ("customer distribution, left join", 0, """
select orders_made, count(*) as customers from
  (select c_key, count(o_key) as orders_made from customer left join orders
     on c_key = o_cust and o_priority <> '1-URGENT' group by c_key) x
group by orders_made order by orders_made"""),
    ("scalar subquery, uncorrelated", 0, """
select count(*) as n, sum(o_total) as total{n} from orders
where o_total > (select avg(o_total) from orders) * 2"""),
    ("scalar subquery, correlated", 0, """
select p_brand, count(*) as n from part p
where p_size < 5 and p_price > (select avg(q.p_price) from part q where q.p_brand = p.p_brand and q.p_size < 5)
group by p_brand order by p_brand"""),
    ("scalar subquery in the select list", 0, """
select n_name, (select count(*) from supplier where s_nation = n_key) as suppliers
from nation order by n_name"""),
    ("UNION", 0, """
select n_name from nation, customer where n_key = c_nation and c_balance > 9990
union select n_name from nation, supplier where n_key = s_nation and s_balance > 9000
order by n_name"""),
    ("EXCEPT", 0, """
select count(*) as n from
  (select p_key from part except select l_part from lineitem where l_ship between 19970101 and 19971231) x"""),
    ("INTERSECT", 0, """
select count(*) as n from
  (select o_cust from orders where o_year = 1993 intersect select o_cust from orders where o_year = 1997) x"""),
    ("top 10 orders", 10, """
select o_key, o_cust, o_total{n} from orders order by o_total desc, o_key"""),
    ("first line items by price", 25, """
select l_order, l_line, l_price{n} from lineitem order by l_price desc, l_order, l_line"""),
    ("large volume parts, HAVING and join", 0, """
select p_brand, count(*) as n, sum(q) as qty from
  (select l_part, sum(l_qty) as q from lineitem group by l_part having sum(l_qty) > 250) x, part
where p_key = l_part group by p_brand order by p_brand"""),
    ("distinct customers per year", 0, """
select o_year, count(distinct o_cust) as customers from orders group by o_year order by o_year"""),
    ("promotion effect", 0, """
select 100 * sum(case when p_type like 'PROMO%' then l_price * (1 - l_disc) else 0 end)
       / sum(l_price * (1 - l_disc)) as promo{n}
from lineitem, part where l_part = p_key and l_ship between 19950901 and 19950930"""),
    ("point lookup by key", 0, """
select o_key, o_cust, o_total{n} from orders where o_key = 4242"""),
    ("orders and their line items, outer", 0, """
select o_status, count(*) as n, count(l_order) as with_lines, sum(l_qty) as qty
from orders left join lineitem on o_key = l_order and l_flag = 'N'
where o_year = 1998 group by o_status order by o_status"""),
]
