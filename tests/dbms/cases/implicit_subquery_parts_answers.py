# Independent answers for implicit_subquery_parts.sql: each query of the case written for
# SQLite with the host's rules (a missing value equals a missing value and is smaller than
# every number; character values compare without trailing blanks, a missing one as blanks,
# byte by byte), then checked against every listing of the case:
#   python3 implicit_subquery_parts_answers.py implicit_subquery_parts.*.lst
# Each query of the case is listed twice (database tables, then native copies); both must
# give the answer's rows.
import re
import sqlite3
import sys

db = sqlite3.connect(':memory:')
db.executescript('''
create table t1(k int, s varchar(20));
insert into t1 values (1, 'a'), (2, 'x'' or 1=1 --'), (3, 'a\\'), (null, 'n'), (6, null),
                      (7, 'b'), (8, 'Bee'), (9, 'bee');
create table t2(k int, v double precision);
insert into t2 values (1, 1.5), (1, 2.5), (2, null), (3, 1e-20), (null, 4), (null, 6),
                      (7, 3), (7, 5), (10, 8);
create table t3(s varchar(10), w int);
insert into t3 values ('a ', 1), ('BEE', 2), (null, 3), ('b', 4);
''')


def order(a, b):
    """The host's order of two numbers: a missing value first."""
    if a is None or b is None:
        return (a is not None) - (b is not None)
    return (a > b) - (a < b)


db.create_function('heq', 2, lambda a, b: int(order(a, b) == 0))
db.create_function('hlt', 2, lambda a, b: int(order(a, b) < 0))
db.create_function('hle', 2, lambda a, b: int(order(a, b) <= 0))
db.create_function('hgt', 2, lambda a, b: int(order(a, b) > 0))
db.create_function('hge', 2, lambda a, b: int(order(a, b) >= 0))
db.create_function('ceq', 2, lambda a, b: int((a or '').rstrip() == (b or '').rstrip()))


def soundex(word):
    codes = {c: d for d, letters in {'1': 'bfpv', '2': 'cgjkqsxz', '3': 'dt', '4': 'l', '5': 'mn', '6': 'r'}.items()
             for c in letters}
    word = ''.join(c for c in (word or '').lower() if c.isalpha())
    if not word:
        return ''
    out, last = word[0].upper(), codes.get(word[0])
    for c in word[1:]:
        d = codes.get(c)
        if d is not None and d != last:
            out += d
        if c not in 'hw':
            last = d
    return (out + '000')[:4]


db.create_function('sdx', 1, soundex)

# The rows in the host's order of the ORDER BY (a missing value first).
K = ' order by k is not null, k'
KV = ' order by k is not null, k, v is not null, v'
G2 = '(select k from t2 group by k having count(*) > 1)'  # the groups 1, 7 and missing
answers = [
    f'select k, s from t1 where exists (select 1 from {G2} g where heq(t1.k, g.k))' + K,
    f"select k, s from t1 where sdx(s) = sdx('bi') or exists (select 1 from {G2} g where heq(t1.k, g.k))" + K,
    f'select k from t1 where not exists (select 1 from {G2} g where not hgt(t1.k, g.k))' + K,
    'select k, (select max(v) from t2) as m from t1' + K,
    'select k from t1 where exists (select 1 from (select k from t2 except select w from t3) e where heq(t1.k, e.k))' + K,
    'select k from t1 where k = 1 or not exists (select 1 from t2 a, t3 b where heq(a.k, b.w))' + K,
    'select k from t1 where hlt(k, 3) and exists (select 1 from t2 group by k having count(*) > 1)' + K,
    'select k from t1 where hgt(k, 6) and not exists (select 1 from t2 a, t3 b where heq(a.k, b.w) and a.k = 5)' + K,
    'select a.k, b.v from t1 a, t2 b where heq(a.k, b.k) and exists (select 1 from'
    ' (select max(v) as m from t2 group by k) g where heq(b.v, g.m)) order by a.k is not null, a.k, b.v is not null, b.v',
    'select k from t1 a where exists (select 1 from t2 b where heq(b.k, a.k) and'
    ' exists (select 1 from (select max(v) as m from t2 group by k) g where heq(b.v, g.m)))' + K,
    'select k from t1 a where exists (select 1 from t2 b where hgt(v, 2) and'
    ' exists (select 1 from t3 c where heq(c.w, a.k)))' + K,
    'select k from t1 a where exists (select 1 from (select k, count(*) as n from t2 group by k) g'
    ' where heq(g.k, a.k) and n > 1)' + K,
    f'select k, s from t1 where exists (select 1 from {G2} g where heq(t1.k, g.k))' + K,
    f'select k, s from t1 where not exists (select 1 from {G2} g where heq(t1.k, g.k))' + K,
    'select k, v from t2 a where exists (select 1 from (select max(v) as m from t2 group by k) g where heq(a.v, g.m))' + KV,
    'select k from t1 where exists (select 1 from (select count(*) as n from t2 group by k) g where heq(t1.k, g.n))' + K,
    'select k from t1 where exists (select 1 from (select max(k) - 1 as m from t2 group by v) g where heq(t1.k, g.m))' + K,
    'select k, v from t2 a where not exists (select 1 from (select avg(v) as m from t2 group by k) g where not hge(a.v, g.m))' + KV,
    'select k, v from t2 a where exists (select 1 from (select min(v) as m from t2 group by k) g where hlt(a.v, g.m))' + KV,
    'select k from t1 where not exists (select 1 from (select min(k) as m from t2 group by v) g where hle(t1.k, g.m))'
    ' or k = 9' + K,
    "select k, s from t1 where exists (select 1 from (select min(s) as s from t3 group by coalesce(rtrim(s), '')"
    ' having count(*) = 1) g where ceq(t1.s, g.s))' + K,
    # The summaries of no rows.
    'select k from t1 where exists (select 1 from (select max(k) as m from t2 where hgt(v, 100)) g where hgt(t1.k, g.m))' + K,
    'select k from t1 where exists (select 1 from (select max(k) as m from t2 having count(*) > 100) g'
    ' where heq(t1.k, g.m))' + K,
    'select k from t1 where not exists (select 1 from (select max(k) as m from t2 where hgt(v, 100) group by k) g'
    ' where not hle(t1.k, g.m))' + K,
    'select k from t1 where exists (select 1 from (select k from t2 union select w from t3) u where heq(t1.k, u.k))' + K,
    'select k from t1 where not exists (select 1 from (select k from t2 intersect select w from t3) u'
    ' where heq(t1.k, u.k))' + K,
    'select k from t1 where exists (select 1 from (select k from t2 union select w from t3 except'
    ' select k from t2 where hgt(v, 4)) u where heq(t1.k, u.k))' + K,
    'select k from t1 where exists (select 1 from (select k from t2 group by k having count(*) > 1 union all'
    ' select w from t3 where hgt(w, 3)) u where heq(t1.k, u.k))' + K,
    'select k from t1 where not exists (select 1 from (select k from t2 union select w from t3) u'
    ' where heq(t1.k, u.k)) or k = 1' + K,
    'select k from t1 where exists (select 1 from (select k from t2 where hgt(v, 4) union all select w from t3) u'
    ' where hgt(t1.k, u.k))' + K,
    'select k from t1 where not exists (select 1 from (select k from t2 where hgt(k, 2) union'
    ' select w from t3 where hgt(w, 2)) u where not hlt(t1.k, u.k))' + K,
    'select k, s from t1 where exists (select 1 from (select s from t3 where hlt(w, 3) union'
    ' select s from t3 where heq(w, 4)) u where ceq(t1.s, u.s))' + K,
    'select k from t1 a where exists (select 1 from (select k from t2 where hgt(v, a.k) union'
    ' select w from t3 where hlt(w, a.k)) u where heq(a.k, u.k))' + K,
    'select k from t1 a where exists (select 1 from (select k, count(*) as n from t2 group by k) g'
    ' where hgt(g.n, a.k - 6) and heq(a.k, g.k))' + K,
    'select k from t1 where exists (select 1 from (select k + 1 as j from t2 group by j having count(*) >= 2) g'
    ' where heq(t1.k, g.j))' + K,
    'select k from t1 where exists (select 1 from (select k from t2 union select w from t3) u where heq(t1.k, u.k))' + K,
    'select k from t1 where not exists (select 1 from (select k from t2 intersect select w from t3) u'
    ' where heq(t1.k, u.k))' + K,
    # EXCEPT ALL: 1 of the two k = 1 of T2 stays (T3 has one w = 1), as does every k
    # outside T3.
    'select k from t1 where exists (select 1 from (select k from t2 except select w from t3'
    ' union select 1) u where heq(t1.k, u.k))' + K,
    'select k from t1 where exists (select 1 from (select k from t2 intersect select w from t3) u'
    ' where hgt(t1.k, u.k))' + K,
]


def show(x):
    if x is None:
        return '.'
    if isinstance(x, float):
        if x == 1e-20:
            return '1E-20'
        return str(int(x)) if x.is_integer() else repr(x)
    return str(x)


def listed_blocks(path):
    """The rows of each result of a listing, as tuples of the shown texts."""
    blocks = []
    text = open(path).read()
    for part in text.split('Query results')[1:]:
        lines = [l for l in part.split('\n')[1:] if l.strip() != '']
        dashes = lines[1]
        # Column extents from the dashes line.
        spans = [(m.start(), m.end()) for m in re.finditer(r'-+', dashes)]
        rows = []
        for l in lines[2:]:
            cells = []
            for i, (a, b) in enumerate(spans):
                end = spans[i + 1][0] if i + 1 < len(spans) else len(l)
                start = spans[i - 1][1] if i > 0 else 0
                cells.append(l[start:end].strip())
            rows.append(tuple(cells))
        blocks.append(rows)
    return blocks


status = 0
for path in sys.argv[1:]:
    blocks = listed_blocks(path)
    if len(blocks) != 2 * len(answers):
        print(f'{path}: {len(blocks)} results, expected {2 * len(answers)}')
        status = 1
        continue
    for i, q in enumerate(answers):
        cursor = db.execute(q)
        names = [d[0] for d in cursor.description]
        # A missing character value is shown blank, a missing number as a period.
        want = [tuple('' if x is None and names[j] == 's' else show(x) for j, x in enumerate(r)) for r in cursor]
        for which in (0, 1):
            got = blocks[2 * i + which]
            if got != want:
                print(f'{path}: query {i + 1} ({"database" if which == 0 else "native"}): got {got}, expected {want}')
                status = 1
print('answers checked' if status == 0 else 'answers differ')
sys.exit(status)
