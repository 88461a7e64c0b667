# The decision-support star schema of bench/decision_support.py, generated at a scale
# factor: an orders fact table of 6,000,000 rows at scale 1 with 1 to 5 line items each,
# and its customers, suppliers, parts, nations and regions. The generator is seeded, so
# every engine loads the same rows. Skew: a third of the customers never order, the
# others order with a power-law preference for low keys; parts are chosen the same way;
# dates run from 1992-01-01 to 1998-08-02 and are stored as yyyymmdd numbers with the
# year beside them, so that every engine compares and groups them alike.
import datetime
import random

REGIONS = ["AFRICA", "AMERICA", "ASIA", "EUROPE", "MIDDLE EAST"]
NATIONS = [("ALGERIA", 0), ("ARGENTINA", 1), ("BRAZIL", 1), ("CANADA", 1), ("EGYPT", 4),
           ("ETHIOPIA", 0), ("FRANCE", 3), ("GERMANY", 3), ("INDIA", 2), ("INDONESIA", 2),
           ("IRAN", 4), ("IRAQ", 4), ("JAPAN", 2), ("JORDAN", 4), ("KENYA", 0), ("MOROCCO", 0),
           ("MOZAMBIQUE", 0), ("PERU", 1), ("CHINA", 2), ("ROMANIA", 3), ("SAUDI ARABIA", 4),
           ("VIETNAM", 2), ("RUSSIA", 3), ("UNITED KINGDOM", 3), ("UNITED STATES", 1)]
SEGMENTS = ["AUTOMOBILE", "BUILDING", "FURNITURE", "HOUSEHOLD", "MACHINERY"]
PRIORITIES = ["1-URGENT", "2-HIGH", "3-MEDIUM", "4-NOT SPEC", "5-LOW"]
COLOURS = ["almond", "azure", "blue", "brown", "green", "ivory", "khaki", "lime", "navy",
           "olive", "orange", "pink", "red", "salmon", "tan", "white"]
TYPES1 = ["ECONOMY", "LARGE", "MEDIUM", "PROMO", "SMALL", "STANDARD"]
TYPES2 = ["ANODIZED", "BRUSHED", "BURNISHED", "PLATED", "POLISHED"]
TYPES3 = ["BRASS", "COPPER", "NICKEL", "STEEL", "TIN"]

# name -> columns as (name, kind, character length); kind "n" number, "c" character.
SCHEMA = {
    "region": [("r_key", "n", 0), ("r_name", "c", 12)],
    "nation": [("n_key", "n", 0), ("n_name", "c", 15), ("n_region", "n", 0)],
    "supplier": [("s_key", "n", 0), ("s_name", "c", 18), ("s_nation", "n", 0), ("s_balance", "n", 0)],
    "customer": [("c_key", "n", 0), ("c_name", "c", 18), ("c_nation", "n", 0), ("c_segment", "c", 10),
                 ("c_balance", "n", 0)],
    "part": [("p_key", "n", 0), ("p_name", "c", 40), ("p_brand", "c", 8), ("p_type", "c", 25),
             ("p_size", "n", 0), ("p_price", "n", 0)],
    "orders": [("o_key", "n", 0), ("o_cust", "n", 0), ("o_date", "n", 0), ("o_year", "n", 0),
               ("o_status", "c", 1), ("o_priority", "c", 10), ("o_total", "n", 0)],
    "lineitem": [("l_order", "n", 0), ("l_line", "n", 0), ("l_part", "n", 0), ("l_supp", "n", 0),
                 ("l_qty", "n", 0), ("l_price", "n", 0), ("l_disc", "n", 0), ("l_ship", "n", 0),
                 ("l_year", "n", 0), ("l_flag", "c", 1)],
}

# The key and foreign-key columns that get an index in every engine.
INDEXES = [("region", "r_key"), ("nation", "n_key"), ("supplier", "s_key"), ("customer", "c_key"),
           ("part", "p_key"), ("orders", "o_key"), ("orders", "o_cust"), ("lineitem", "l_order"),
           ("lineitem", "l_part"), ("lineitem", "l_supp")]

START = datetime.date(1992, 1, 1)
DAYS = (datetime.date(1998, 8, 2) - START).days


def ymd(day):
    d = START + datetime.timedelta(days=day)
    return d.year * 10000 + d.month * 100 + d.day, d.year


def skewed(rng, n):
    # 1 .. n, low keys preferred (density falling like 1/sqrt).
    return 1 + min(n - 1, int(n * rng.random() ** 2))


def generate(scale):
    """The tables as name -> list of row tuples."""
    rng = random.Random(20261219)
    n_orders = max(600, int(6_000_000 * scale))
    n_cust = max(150, int(150_000 * scale))
    n_supp = max(10, int(10_000 * scale))
    n_part = max(200, int(200_000 * scale))
    t = {"region": [(i, r) for i, r in enumerate(REGIONS)],
         "nation": [(i, n, r) for i, (n, r) in enumerate(NATIONS)]}
    t["supplier"] = [(k, "Supplier#%09d" % k, rng.randrange(25), round(rng.uniform(-999.99, 9999.99), 2))
                     for k in range(1, n_supp + 1)]
    t["customer"] = [(k, "Customer#%09d" % k, skewed(rng, 25) - 1, SEGMENTS[rng.randrange(5)],
                      round(rng.uniform(-999.99, 9999.99), 2)) for k in range(1, n_cust + 1)]
    parts = []
    for k in range(1, n_part + 1):
        name = " ".join(rng.sample(COLOURS, 3))
        ptype = "%s %s %s" % (rng.choice(TYPES1), rng.choice(TYPES2), rng.choice(TYPES3))
        price = round(900 + (k % 20001) / 10 + rng.random() * 100, 2)
        parts.append((k, name, "Brand#%d%d" % (rng.randint(1, 5), rng.randint(1, 5)), ptype,
                      rng.randint(1, 50), price))
    t["part"] = parts
    orders, items = [], []
    ordering = [c for c in range(1, n_cust + 1) if c % 3 != 0]
    for o in range(1, n_orders + 1):
        cust = ordering[skewed(rng, len(ordering)) - 1]
        day = rng.randrange(DAYS - 151)
        date, year = ymd(day)
        total = 0.0
        shipped = 0
        lines = rng.randint(1, 5)
        for line in range(1, lines + 1):
            part = skewed(rng, n_part)
            qty = rng.randint(1, 50)
            price = round(qty * parts[part - 1][5], 2)
            disc = rng.randint(0, 10) / 100
            ship_day = day + rng.randint(1, 121)
            ship, ship_year = ymd(ship_day)
            flag = "N" if ship_day > DAYS - 60 else rng.choice("RA")
            shipped += flag != "N"
            total += price * (1 - disc)
            items.append((o, line, part, rng.randint(1, n_supp), qty, price, disc, ship, ship_year, flag))
        status = "F" if shipped == lines else "O" if shipped == 0 else "P"
        orders.append((o, cust, date, year, status, PRIORITIES[rng.randrange(5)], round(total, 2)))
    t["orders"] = orders
    t["lineitem"] = items
    return t
