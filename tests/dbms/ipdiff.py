#!/usr/bin/env python3
"""Randomized differential test of implicit pass-through: the same queries over tables of a
DBMS library and over native copies of them must give the same listing.

For every seed the tester makes two or three tables in each database (PostgreSQL, MariaDB,
SQLite) through EXECUTE ... BY: an integer key, numbers near 2**31 and 2**53, fractions,
negatives, zero and NULL; character values with blanks only, trailing and leading blanks,
quotes, backslashes, mixed case, the empty text and NULL; dates. The host copies each one
into WORK (CREATE TABLE LIKE, INSERT ... SELECT), so both hold the rows the host reads.
tests/difftest/difftest.py's generator, in its host-forms mode, then makes a batch of
queries (single tables and joins, comparisons, BETWEEN either way round, IN lists, LIKE,
IS MISSING, arithmetic with division and MOD, CASE, GROUP BY and HAVING with the summary
functions, DISTINCT, ORDER BY, set operations, EXISTS, IN and scalar subqueries, views),
and one qensql program per database runs each query on the copies and on the database's
tables, with SYS_SQL_IP_TRACE=SOURCE. The two listings of a query must be equal: line by
line when its ORDER BY covers every column, else as multisets with the ORDER BY keys in
the same order. The host's answer is the reference: where the database means something
else, the text sent must say what the host means, or the query stays with the host.

A mismatch prints the seed, the database, the tables' rows, the query, both listings and
the texts the host sent; the run fails. At the end the tester says how many queries went
to each database, so that a run that sends nothing does not pass unnoticed.

Run through tests/dbms/ipdiff.sh (it starts the servers, makes a user and a database and
the data sources qen_pg, qen_my and qen_lt):
  CTest (one seed, few queries):     tests/dbms/ipdiff.sh build/tools/qensql/qensql
  Many seeds by hand:                tests/dbms/ipdiff.sh build/tools/qensql/qensql --seeds 1-200 --cases 60
  One database, programs kept:       tests/dbms/ipdiff.sh QENSQL --dbs PG --seeds 7 --keep /tmp/ipd
Generators of known, not yet mended faults are switched off (KNOWN_FAULTS below); --with
FAULT (or all) switches them on again.
"""

import argparse
import os
import random
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "difftest"))
import difftest as dt  # noqa: E402

# Generators switched off because the difference they show is known and not yet mended.
KNOWN_FAULTS = {
    # SQLite's driver hands a REAL over as the text of its 15 significant digits: the host
    # reads 9007199254740991 as 9007199254740990, while the database computes with every
    # digit. Without the switch, numbers of a REAL column on SQLite keep 15 digits.
    "lt_digits": "numbers of more than 15 significant digits in SQLite's REAL columns",
}
ENABLED = set()

# ---------------------------------------------------------------- values

BIG = 2.0 ** 53 - 1
KEYS = [0, 1, 2, 3, -1, 2147483647, 2147483648, -2147483648, 9007199254740991]
NUMS = [0, 1, -1, 2, 3, -2.5, 0.5, 0.1, 1e-20, 12, 2147483647, 2147483648, -2147483648, 9007199254740991,
        -9007199254740991, 4503599627370495.5]
# values held in the tables; "" is the empty text and "   " blanks only
ROW_CHARS = ["a", "ab", "A", "a  ", "  a", "", "   ", "O'Brien", "x\\", "a\\b", "Mixed", "mIXED", "x' or 1=1 --",
             "b%_", "zz"]
# literals of the generated queries (never blank: the generator takes their first letter)
LIT_CHARS = ["a", "ab", "A", "a  ", " a", "O'Brien", "x\\", "a\\b", "Mixed", "mixed", "b%", "zz", "x' or 1=1 --"]
DATES = [(2020, 2, 29), (1960, 1, 1), (1959, 12, 31), (2038, 1, 19), (1900, 3, 1), (2000, 1, 1)]

# column types of each database: integer key, number, character (with its width), date
TYPES = {
    "PG": ("bigint", "double precision", "varchar(%d)", "date"),
    "MY": ("bigint", "double", "varchar(%d)", "date"),
    "LT": ("integer", "real", "varchar(%d)", "date"),
}
DSN = {"PG": "qen_pg", "MY": "qen_my", "LT": "qen_lt"}


def fifteen_digits(tables):
    """The tables with every number of a REAL column rounded to 15 significant digits."""
    out = []
    for t in tables:
        rows = [tuple(float("%.15g" % v) if ct == "n" and n != "k" and v is not None else v
                      for v, (n, ct, cap) in zip(r, t.cols)) for r in t.rows]
        out.append(dt.Table(t.name, t.cols, rows))
    return out


def make_tables(rng):
    tables = []
    for i in range(1, rng.randint(2, 3) + 1):
        cols = [("k", "n", 0)]
        for j in range(rng.randint(1, 2)):
            cols.append(("x%d" % (j + 1), "n", 0))
        for j in range(rng.randint(1, 2)):
            cols.append(("c%d" % (j + 1), "c", 12))
        if rng.random() < 0.6:
            cols.append(("d", "d", 0))
        nrows = rng.choice([0, 1, 4, 6, 8, 10]) if i > 1 else rng.randint(4, 10)
        missing = rng.choice([0, 0.15, 0.3])
        rows = []
        for _ in range(nrows):
            r = []
            for n, t, cap in cols:
                if rng.random() < missing:
                    r.append(None)
                elif n == "k":
                    r.append(rng.choice(KEYS))
                elif t == "n":
                    r.append(rng.choice(NUMS))
                elif t == "c":
                    r.append(rng.choice(ROW_CHARS))
                else:
                    r.append(rng.choice(DATES))
            rows.append(tuple(r))
        tables.append(dt.Table("qt%d" % i, cols, rows))
    return tables


def db_literal(db, v, t):
    if v is None:
        return "NULL"
    if t == "n":
        return repr(float(v)) if not float(v).is_integer() else str(int(v))
    if t == "d":
        return "'%04d-%02d-%02d'" % v
    # the connection's MariaDB session reads no backslash escapes in literals
    return "'%s'" % v.replace("'", "''")


def db_setup(db, tables):
    key, num, char, date = TYPES[db]
    out = []
    for t in tables:
        cols = []
        for n, ct, cap in t.cols:
            cols.append("%s %s" % (n, key if n == "k" else num if ct == "n" else date if ct == "d" else char % cap))
        out.append("execute (drop table if exists %s) by db;" % t.name)
        out.append("execute (create table %s (%s)) by db;" % (t.name, ", ".join(cols)))
        if t.rows:
            vals = ", ".join("(%s)" % ", ".join(db_literal(db, v, ct) for v, (n, ct, cap) in zip(r, t.cols))
                             for r in t.rows)
            out.append("execute (insert into %s values %s) by db;" % (t.name, vals))
        out.append("create table %s like dbl.%s;" % (t.name, t.name))
        out.append("insert into %s select * from dbl.%s;" % (t.name, t.name))
    return out


# ---------------------------------------------------------------- queries

GENERATORS = [(dt.single_table, 4), (dt.join_query, 3), (dt.group_query, 3), (dt.set_query, 2),
              (dt.set_all_query, 1), (dt.natural_query, 1), (dt.view_query, 2)]
TABLE_NAME = re.compile(r"\bqt(\d)\b")


def make_cases(rng, tables, count):
    g = dt.Gen(rng, tables)
    gens = [f for f, w in GENERATORS for _ in range(w)]
    return [rng.choice(gens)(g) for _ in range(count)]


def on_dbms(stmt):
    """The statement over the DBMS library's tables instead of the copies in WORK."""
    out, pos = [], 0
    # literals keep their text
    for m in re.finditer(r"'(?:[^']|'')*'", stmt):
        out.append(TABLE_NAME.sub(r"dbl.qt\1", stmt[pos:m.start()]))
        out.append(m.group(0))
        pos = m.end()
    out.append(TABLE_NAME.sub(r"dbl.qt\1", stmt[pos:]))
    return "".join(out)


MARK = "QIPMARK%04d%s"


def program(db, user, password, tables, cases):
    lines = ["connect to odbc as db (dsn=%s user=%s password=\"%s\");" % (DSN[db], user, password)]
    lines += db_setup(db, tables)
    lines.append("create table qdtone (x num);")
    lines.append("insert into qdtone values (1);")
    lines.append("%let SYS_SQL_IP_TRACE=source;")
    for i, c in enumerate(cases):
        for side, stmts in (("N", c.q_stmts + c.cleanup_q), ("D", [on_dbms(s) for s in c.q_stmts] + c.cleanup_q)):
            lines.append("%%put %s;" % (MARK % (i, side)))
            lines.append("select '%s' as m from qdtone;" % (MARK % (i, side)))
            lines += stmts
    lines.append("%%put %s;" % (MARK % (len(cases), "N")))
    lines.append("select '%s' as m from qdtone;" % (MARK % (len(cases), "N")))
    for t in tables:
        lines.append("execute (drop table %s) by db;" % t.name)
    lines.append("disconnect from db;")
    return "\n".join(lines) + "\n"


def sections(text, n, listing):
    """Each case's text of each side: {(i, side): [lines]}; the listing's marker result
    (its header line, the marker, a blank line) is left out."""
    lines = text.split("\n")
    marks = []
    for j, line in enumerate(lines):
        m = re.search(r"QIPMARK(\d{4})([ND])", line)
        if m and (not listing or line.strip() == m.group(0)):
            marks.append((j, int(m.group(1)), m.group(2)))
    out = {}
    for (j, i, side), nxt in zip(marks, marks[1:] + [(len(lines), None, None)]):
        body = lines[j + 1:nxt[0]]
        if listing and nxt[1] is not None:
            body = body[:-1]              # the next marker's header
        # a result is set off by one empty line before and after it (a row of one
        # blank value is an empty line too)
        if listing and body and not body[0]:
            body = body[1:]
        if listing and body and not body[-1]:
            body = body[:-1]
        out[(i, side)] = body
    return out


def same(case, a, b):
    if a == b:
        return True
    if len(a) != len(b) or not a:
        return False
    if a[0] != b[0]:                      # the header
        return False
    ra, rb = a[1:], b[1:]
    if sorted(ra) != sorted(rb):
        return False
    if case.order_keys:
        cols_a = [next(dt.csv.reader([l])) for l in ra]
        cols_b = [next(dt.csv.reader([l])) for l in rb]
        if len(cols_a[0]) == len(case.order_keys) and set(case.order_keys) == set(range(len(cols_a[0]))):
            return False                  # the order covers every column: it must be the same
        key = lambda r: [r[k] for k in case.order_keys]
        return [key(r) for r in cols_a] == [key(r) for r in cols_b]
    return True


def run(qensql, workdir, db, user, password, text):
    path = os.path.join(workdir, "ipdiff_%s.sql" % db)
    with open(path, "w") as f:
        f.write(text)
    lib = "dbl=odbc:DSN=%s;UID=%s;PWD=%s" % (DSN[db], user, password)
    p = subprocess.run([qensql, "--csv", "--no-error-stop", "--no-syntax-check", "--lib", lib, path], cwd=workdir,
                       capture_output=True, text=True, timeout=600)
    return p.stdout, p.stderr


def sent(log):
    """Whether the trace shows a text that was made for the database."""
    return any("Database text, attempt" in l and j + 1 < len(log) and not log[j + 1].startswith("NOTE: No database text")
               for j, l in enumerate(log)) or any("passed down query" in l for l in log)


def check_seed(args, seed, db, workdir, password):
    rng = random.Random(seed)
    tables = make_tables(rng)
    if db == "LT" and "lt_digits" not in ENABLED:
        tables = fifteen_digits(tables)
    cases = make_cases(rng, tables, args.cases)
    text = program(db, args.user, password, tables, cases)
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
        with open(os.path.join(args.keep, "seed%d_%s.sql" % (seed, db)), "w") as f:
            f.write(text.replace(password, "&PASSWORD"))
    out, err = run(args.qensql, workdir, db, args.user, password, text)
    if args.keep:
        for ext, t in (("lst", out), ("log", err)):
            with open(os.path.join(args.keep, "seed%d_%s.%s" % (seed, db, ext)), "w") as f:
                f.write(t.replace(password, "&PASSWORD"))
    lst = sections(out, len(cases), True)
    log = sections(err, len(cases), False)
    pushed = 0
    bad = []
    for i, c in enumerate(cases):
        n, d = lst.get((i, "N")), lst.get((i, "D"))
        dlog = log.get((i, "D"), [])
        if sent(dlog):
            pushed += 1
        if n is None or d is None:
            bad.append((c, "the program stopped before it", n, d, dlog))
        elif not same(c, n, d):
            bad.append((c, "the listings differ", n, d, dlog))
        elif not n and any(l.startswith("ERROR") for l in dlog) and not any(
                l.startswith("ERROR") for l in log.get((i, "N"), [])):
            bad.append((c, "only the database's query failed", n, d, dlog))
    setup_errors = [l for l in err.split("QIPMARK")[0].split("\n") if l.startswith("ERROR")]
    if setup_errors:
        bad.insert(0, (None, "the tables could not be made: " + setup_errors[0], [], [], []))
    return tables, cases, pushed, bad


def report(seed, db, tables, case, why, n, d, dlog, password):
    print("=" * 78)
    print("MISMATCH seed %d on %s: %s" % (seed, db, why))
    if case is None:
        return
    print("-- tables (the database's rows):")
    for t in tables:
        print("   %s(%s)" % (t.name, ", ".join(c[0] for c in t.cols)))
        for r in t.rows:
            print("     " + " | ".join("NULL" if v is None else repr(v) for v in r))
    print("-- statements (the database's form names DBL.):")
    for s in case.q_stmts:
        print("   " + s)
    print("-- native listing:")
    print("\n".join("   " + l for l in (n or ["(nothing)"])))
    print("-- listing of the database's tables:")
    print("\n".join("   " + l for l in (d or ["(nothing)"])))
    print("-- log of the database's side:")
    print("\n".join("   " + l.replace(password, "&PASSWORD") for l in dlog[:20]))
    sys.stdout.flush()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--qensql", required=True)
    ap.add_argument("--user", required=True, help="user of the data sources")
    ap.add_argument("--workdir", required=True, help="folder of the data sources (the SQLite file)")
    ap.add_argument("--seeds", default="1", help="seeds to run: 1-24, 5, 3,9-12")
    ap.add_argument("--cases", type=int, default=40, help="queries per seed")
    ap.add_argument("--dbs", default="PG,MY,LT", help="databases: PG, MY, LT")
    ap.add_argument("--keep", help="keep each program in this folder (the password masked)")
    ap.add_argument("--max-reports", type=int, default=10)
    ap.add_argument("--with", dest="with_", action="append", default=[],
                    help="switch on a known-fault generator (or 'all')")
    args = ap.parse_args()
    password = os.environ["QEN_IPDIFF_PASSWORD"]
    args.qensql = os.path.abspath(args.qensql)
    dt.NUMS[:] = NUMS
    dt.CHARS[:] = LIT_CHARS
    dt.DATES[:] = DATES
    dt.OPTIONS["host_forms"] = True
    for w in args.with_:
        if w != "all" and w not in KNOWN_FAULTS:
            ap.error("unknown fault %s (known: %s)" % (w, ", ".join(KNOWN_FAULTS)))
        ENABLED.update(KNOWN_FAULTS if w == "all" else [w])
    off = [f for f in KNOWN_FAULTS if f not in ENABLED]
    if off:
        print("ipdiff: generators switched off for known faults: " + ", ".join(off))
    failures, checked = 0, 0
    pushed = {}
    for seed in dt.parse_seeds(args.seeds):
        for db in args.dbs.split(","):
            tables, cases, p, bad = check_seed(args, seed, db, args.workdir, password)
            checked += len(cases)
            pushed[db] = pushed.get(db, 0) + p
            for case, why, n, d, dlog in bad:
                failures += 1
                if failures <= args.max_reports:
                    report(seed, db, tables, case, why, n, d, dlog, password)
        if failures >= args.max_reports:
            break
    print("ipdiff: %d queries checked, %d mismatches; sent to the database: %s" % (
        checked, failures, ", ".join("%s %d" % kv for kv in pushed.items())))
    if not any(pushed.values()):
        print("ipdiff: FAILED: no query went to a database")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
