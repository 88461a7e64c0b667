#!/usr/bin/env python3
# The decision-support benchmark: the star schema of decision_support_data.py at a scale
# factor, loaded the same way into qensql, SQLite, PostgreSQL and (when its npm package
# @duckdb/node-api can be found) DuckDB, each with an index on every key and foreign key;
# then every query of decision_support_queries.py on one core in each engine. Prints the
# median milliseconds of each query per engine, the ratio of qensql's time to each
# peer's, the geometric means, and whether every engine's rows agree with qensql's
# (rows compared after sorting, numbers to a relative 1e-6). Not run by the tests.
#
#   bench/decision_support.py BUILD_DIR [--scale 0.01] [--runs 3] [--engines qen,sqlite,pg,duckdb]
#                             [--duckdb-modules DIR] [--install-duckdb] [--keep DIR] [--timeout S]
#                             [--scan ROWS]
#
# --scan ROWS runs the scan goals instead of the star schema: each engine makes a table
# scan_t (id, g, v) of ROWS rows by its own SQL (id 0..ROWS-1, g = id mod 100, v spread
# over [0, 1)) with an index on id, and times `count(*), sum(v)` over it, the filter and
# group `where v < 0.5 group by g`, and a point lookup by id through the index.
#
# qensql's time is that of a warm run: the wall time of a program that runs the query
# n + 1 times less that of one that runs it once, divided by n (n at least --runs, and
# raised until the n runs take 200 ms). SQLite's is timed around the
# call in process (Python's sqlite3 module), PostgreSQL's from psql's `\timing` (max_parallel_workers_per_gather=0, jit off and
# work_mem raised to 256MB for its hash and sort work), DuckDB's from around the call
# (threads 1). PostgreSQL is started when its cluster is down and stopped again at the
# end; a database qen_bench_PID is made afresh and dropped. --install-duckdb installs the
# npm package into the --duckdb-modules folder (default ~/.cache/qen-bench) first.
import argparse
import csv
import io
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from decision_support_data import INDEXES, SCHEMA, generate  # noqa: E402
from decision_support_queries import QUERIES  # noqa: E402

DUCKDB_PACKAGE = "@duckdb/node-api@1.5.6-r.1"
MEASURED_MS = 200  # qensql's repeated runs of one query take at least this long
MOST_RUNS = 2000
SCAN_TABLE = "scan_t"
TABLE_WORDS = re.compile(r"\b(%s)\b" % "|".join(list(SCHEMA) + [SCAN_TABLE]))

# The scan goals (--scan): title, row limit, query; {k} is a key near the middle.
SCAN_QUERIES = [
    ("count(*), sum(v)", 0, "select count(*) as n, sum(v) as s from scan_t"),
    ("where v < 0.5 group by g", 0,
     "select g, count(*) as n, sum(v) as s from scan_t where v < 0.5 group by g"),
    ("point lookup by id", 0, "select id, g, v from scan_t where id = {k}"),
]


LOOKUPS = {"point lookup by id"}


def scan_load(engine, rows):
    """The statements that make scan_t of `rows` rows and its index in one engine."""
    v = "(%s) / 10007.0" % ("mod(id * 7919, 10007)" if engine == "qen" else "(id * 7919) % 10007")
    g = "mod(id, 100)" if engine == "qen" else "id % 100"
    if engine == "qen":
        digits = " values ".join("(%d)" % i for i in range(10))
        names = "abcefghj"  # not d, the digits table
        width = max(1, len(str(max(rows - 1, 1))))
        number = " + ".join("%s%s.i" % ("%d*" % 10 ** k if k else "", names[k]) for k in range(width))
        return [
            "create table d (i num);",
            "insert into d values %s;" % digits,
            "create table b.one as select 1 as n from d where i = 0;",
            "create table seq as select %s as id from %s where %s < %d;" % (
                number, ", ".join("d %s" % names[k] for k in range(width)), number, rows),
            "create table b.%s as select id, %s as g, %s as v from seq;" % (SCAN_TABLE, g, v),
            "create index id on b.%s(id);" % SCAN_TABLE,
        ]
    if engine == "sqlite":
        make = ("create table %s as with recursive n(id) as (select 0 union all select id + 1 from n where id + 1 < %d) "
                "select id * 1.0 as id, %s * 1.0 as g, %s as v from n" % (SCAN_TABLE, rows, g, v))
    elif engine == "pg":
        make = ("create table %s as select id::double precision as id, (%s)::double precision as g, "
                "%s::double precision as v from generate_series(0::bigint, %d) as s(id)" % (SCAN_TABLE, g, v, rows - 1))
    else:
        make = ("create table %s as select id::double as id, (%s)::double as g, (%s)::double as v "
                "from range(0, %d) as s(id)" % (SCAN_TABLE, g, v, rows))
    return [make, "create index %s_id on %s(id)" % (SCAN_TABLE, SCAN_TABLE)]


def fields_of(value):
    if isinstance(value, str):
        return "'" + value.replace("'", "''") + "'"
    return repr(value)


# ---- loading ------------------------------------------------------------------------

def qen_load_program(tables):
    out = []
    for name, cols in SCHEMA.items():
        decl = ", ".join("%s %s" % (c, "num" if k == "n" else "char(%d)" % n) for c, k, n in cols)
        out.append("create table b.%s (%s);" % (name, decl))
        rows = tables[name]
        for i in range(0, len(rows), 1000):
            out.append("insert into b.%s values %s;" % (
                name, ", ".join("(%s)" % ", ".join(fields_of(v) for v in r) for r in rows[i:i + 1000])))
    for table, col in INDEXES:
        out.append("create index %s on b.%s(%s);" % (col, table, col))
    return "\n".join(out) + "\n"


def peer_types(kind, length, engine):
    if kind == "n":
        return "real" if engine == "sqlite" else "double precision" if engine == "pg" else "double"
    return "text" if engine == "sqlite" else "varchar(%d)" % length


def create_tables(engine):
    out = []
    for name, cols in SCHEMA.items():
        out.append("create table %s (%s);" % (name, ", ".join(
            "%s %s" % (c, peer_types(k, n, engine)) for c, k, n in cols)))
    return out


def create_indexes():
    return ["create index %s_%s on %s(%s);" % (t, c, t, c) for t, c in INDEXES]


def write_csv(tables, folder):
    for name, rows in tables.items():
        with open(os.path.join(folder, name + ".csv"), "w", newline="") as f:
            csv.writer(f).writerows(rows)


# ---- results ------------------------------------------------------------------------

def cell(text):
    t = text.strip()
    if t in ("", ".", "NULL"):
        return None
    try:
        return float(t)
    except ValueError:
        return t


def normalised(rows):
    cells = [tuple(cell(v) for v in r) for r in rows]
    key = lambda r: tuple((0, "") if v is None else (1, "%.5g" % v) if isinstance(v, float) else (2, v) for v in r)
    return sorted(cells, key=key)


def same_rows(a, b):
    if len(a) != len(b):
        return False
    for ra, rb in zip(a, b):
        if len(ra) != len(rb):
            return False
        for x, y in zip(ra, rb):
            if isinstance(x, float) and isinstance(y, float):
                if abs(x - y) > 1e-6 * max(1.0, abs(x), abs(y)):
                    return False
            elif x != y:
                return False
    return True


# ---- engines ------------------------------------------------------------------------

class Qen:
    name = "qensql"

    def __init__(self, build, work, timeout):
        self.timeout = timeout
        self.exe = os.path.join(build, "tools", "qensql", "qensql")
        self.work = work
        self.lib = os.path.join(work, "qenlib")
        os.makedirs(self.lib, exist_ok=True)

    def run(self, text, limit=0):
        prog = os.path.join(self.work, "q.sql")
        with open(prog, "w") as f:
            f.write(text)
        args = [self.exe, "--csv", "--lib", "B=" + self.lib]
        if limit:
            args += ["--output-row-limit", str(limit)]
        start = time.perf_counter()
        try:
            p = subprocess.run(args + [prog], capture_output=True, text=True, timeout=self.timeout)
        except subprocess.TimeoutExpired:
            raise RuntimeError("qensql: no answer within %d s" % self.timeout)
        ms = (time.perf_counter() - start) * 1000
        # 1 is a statement ending with a note or warning; a signal gives a negative code.
        if p.returncode > 1 or p.returncode < 0:
            raise RuntimeError("qensql failed (exit status %d):\n%s" % (p.returncode, p.stderr[-3000:]))
        return ms, p.stdout

    def load(self, tables):
        ms, _ = self.run(qen_load_program(tables))
        return ms

    def load_scan(self, rows):
        ms, _ = self.run("\n".join(scan_load("qen", rows)) + "\n")
        return ms

    def query(self, sql, limit, runs):
        # A program holding the query once is timed beside one holding it n + 1 times:
        # the difference, divided by n, is the time of a warm run without start-up and
        # library opening. n starts at `runs` and grows until the n runs take at least
        # MEASURED_MS, so that a query of a fraction of a millisecond rises above the
        # noise of starting a process.
        text = TABLE_WORDS.sub(r"b.\1", sql.replace("{n}", " format=best16.")) + ";\n"
        once, out = self.run(text, limit)
        first = out.strip().split("\n\n")[0] if out.strip() else ""
        rows = list(csv.reader(io.StringIO(first)))[1:]
        n = runs
        while True:
            ms, _ = self.run(text * (n + 1), limit)
            per = max(ms - once, 0.0) / n
            if per * n >= MEASURED_MS or n >= MOST_RUNS:
                return max(per, 0.001), rows
            n = min(MOST_RUNS, max(4 * n, int(MEASURED_MS / max(per, 0.01)) + 1))


class Sqlite:
    # In process through Python's sqlite3 module (the same library as the sqlite3 shell),
    # which times a query to the microsecond where the shell's timer gives milliseconds.
    name = "SQLite"

    def __init__(self, work):
        import sqlite3
        self.db = os.path.join(work, "bench.db")
        self.con = sqlite3.connect(self.db)

    def load(self, tables):
        start = time.perf_counter()
        cur = self.con.cursor()
        for s in create_tables("sqlite"):
            cur.execute(s)
        for name, rows in tables.items():
            marks = ", ".join("?" * len(SCHEMA[name]))
            cur.executemany("insert into %s values (%s)" % (name, marks), rows)
        for s in create_indexes():
            cur.execute(s)
        self.con.commit()
        cur.execute("analyze")
        return (time.perf_counter() - start) * 1000

    def load_scan(self, rows):
        start = time.perf_counter()
        for q in scan_load("sqlite", rows):
            self.con.execute(q)
        self.con.commit()
        self.con.execute("analyze")
        return (time.perf_counter() - start) * 1000

    def query(self, sql, limit, runs):
        q = sql.replace("{n}", "") + (" limit %d" % limit if limit else "")
        times, first = [], None
        for _ in range(runs):
            start = time.perf_counter()
            try:
                rows = self.con.execute(q).fetchall()
            except Exception as err:
                raise RuntimeError("SQLite failed: %s" % err)
            times.append((time.perf_counter() - start) * 1000)
            first = first if first is not None else rows
        return statistics.median(times), [["" if v is None else str(v) for v in r] for r in first]


class Postgres:
    name = "PostgreSQL"
    SETTINGS = "set max_parallel_workers_per_gather = 0; set jit = off; set work_mem = '256MB';\n"

    def __init__(self, work):
        self.work = work
        self.started = False
        status = subprocess.run(["pg_lsclusters", "-h"], capture_output=True, text=True).stdout.split()
        if len(status) >= 4 and status[3] != "online":
            subprocess.run(["pg_ctlcluster", "15", "main", "start"], check=True)
            self.started = True
        # A database of this run alone: another run at the same time keeps its own.
        self.db = "qen_bench_%d" % os.getpid()
        self.psql("postgres", "drop database if exists %s; create database %s;" % (self.db, self.db))

    def psql(self, db, script):
        path = os.path.join(self.work, "pg.sql")
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o644)
        p = subprocess.run(["su", "postgres", "-c", "psql -X -v ON_ERROR_STOP=1 -q -A -t -F , -d %s -f %s" % (db, path)],
                           capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError("psql failed: " + p.stderr)
        return p.stdout

    def load(self, tables):
        folder = os.path.join(self.work, "csv")
        lines = create_tables("pg")
        lines += ["\\copy %s from '%s' with (format csv)" % (t, os.path.join(folder, t + ".csv")) for t in SCHEMA]
        lines += create_indexes() + ["analyze;"]
        start = time.perf_counter()
        self.psql(self.db, "\n".join(lines) + "\n")
        return (time.perf_counter() - start) * 1000

    def load_scan(self, rows):
        start = time.perf_counter()
        self.psql(self.db, ";\n".join(scan_load("pg", rows)) + ";\nvacuum analyze %s;\n" % SCAN_TABLE)
        return (time.perf_counter() - start) * 1000

    def query(self, sql, limit, runs):
        q = sql.replace("{n}", "") + (" limit %d" % limit if limit else "") + ";"
        out = self.psql(self.db, self.SETTINGS + "\\timing on\n" + "\n".join([q] * runs) + "\n")
        times, first, current = [], None, []
        for line in out.splitlines():
            m = re.match(r"Time: ([0-9.]+) ms", line)
            if m:
                times.append(float(m.group(1)))
                first = current if first is None else first
                current = []
            else:
                current.append(line)
        return statistics.median(times), list(csv.reader(io.StringIO("\n".join(first or []))))

    def close(self):
        try:
            self.psql("postgres", "drop database if exists %s;" % self.db)
        finally:
            if self.started:
                subprocess.run(["pg_ctlcluster", "15", "main", "stop"])


class Duck:
    name = "DuckDB"

    def __init__(self, work, modules):
        self.work = work
        self.modules = modules
        self.script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "decision_support_duckdb.mjs")

    def node(self, request):
        path = os.path.join(self.work, "duck.json")
        with open(path, "w") as f:
            json.dump(request, f)
        p = subprocess.run(["node", self.script, self.modules, path], capture_output=True, text=True)
        if p.returncode != 0:
            raise RuntimeError("DuckDB failed: " + p.stderr[-3000:])
        return json.loads(p.stdout)

    def load(self, tables):
        folder = os.path.join(self.work, "csv")
        self.pending = create_tables("duckdb") + [
            "copy %s from '%s' (format csv, header false);" % (t, os.path.join(folder, t + ".csv")) for t in SCHEMA
        ] + create_indexes()
        self.db = os.path.join(self.work, "bench.duckdb")
        r = self.node({"db": self.db, "setup": self.pending, "queries": [], "runs": 0})
        return r["setup_ms"]

    def load_scan(self, rows):
        self.db = os.path.join(self.work, "bench.duckdb")
        return self.node({"db": self.db, "setup": scan_load("duckdb", rows), "queries": [], "runs": 0})["setup_ms"]

    def queries(self, items, runs):
        qs = [sql.replace("{n}", "") + (" limit %d" % limit if limit else "") for _, limit, sql in items]
        return self.node({"db": self.db, "setup": [], "queries": qs, "runs": runs})["results"]


def duckdb_found(modules):
    return os.path.isdir(os.path.join(modules, "node_modules", "@duckdb", "node-api"))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("build")
    ap.add_argument("--scale", type=float, default=0.01)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--engines", default="qen,sqlite,pg,duckdb")
    ap.add_argument("--duckdb-modules", default=os.path.expanduser("~/.cache/qen-bench"))
    ap.add_argument("--install-duckdb", action="store_true")
    ap.add_argument("--keep", help="work folder to use and keep")
    ap.add_argument("--timeout", type=int, default=300, help="seconds qensql may take for one query's runs")
    ap.add_argument("--scan", type=int, default=0, help="rows of the scan goals instead of the star schema")
    a = ap.parse_args()
    queries = QUERIES
    if a.scan > 0:
        queries = [(t, limit, sql.replace("{k}", str(a.scan // 2 + 7))) for t, limit, sql in SCAN_QUERIES]
    wanted = a.engines.split(",")
    work = a.keep or tempfile.mkdtemp(prefix="qen-ds-")
    os.makedirs(work, exist_ok=True)
    os.chmod(work, 0o755)
    os.makedirs(os.path.join(work, "csv"), exist_ok=True)
    os.chmod(os.path.join(work, "csv"), 0o755)
    if "duckdb" in wanted and a.install_duckdb and not duckdb_found(a.duckdb_modules):
        os.makedirs(a.duckdb_modules, exist_ok=True)
        subprocess.run(["npm", "install", "--silent", "--prefix", a.duckdb_modules, DUCKDB_PACKAGE], check=True)
    engines = []
    pg = None
    try:
        tables = None
        if a.scan > 0:
            print("scan goals over %d rows" % a.scan)
        else:
            start = time.perf_counter()
            tables = generate(a.scale)
            write_csv(tables, os.path.join(work, "csv"))
            for f in os.listdir(os.path.join(work, "csv")):
                os.chmod(os.path.join(work, "csv", f), 0o644)
            print("scale %g: %d orders, %d line items (generated in %.1f s)" % (
                a.scale, len(tables["orders"]), len(tables["lineitem"]), time.perf_counter() - start))
        engines.append(Qen(a.build, work, a.timeout))
        if "sqlite" in wanted:
            engines.append(Sqlite(work))
        if "pg" in wanted and shutil.which("pg_ctlcluster"):
            pg = Postgres(work)
            engines.append(pg)
        if "duckdb" in wanted:
            if duckdb_found(a.duckdb_modules) and shutil.which("node"):
                engines.append(Duck(work, a.duckdb_modules))
            else:
                print("DuckDB: @duckdb/node-api not found in %s (--install-duckdb installs it)" % a.duckdb_modules)
        for e in engines:
            print("load %-10s %9.0f ms" % (e.name, e.load_scan(a.scan) if a.scan > 0 else e.load(tables)))
        results = {e.name: [] for e in engines}
        for e in engines:
            if isinstance(e, Duck):
                for r in e.queries(queries, a.runs):
                    results[e.name].append((r.get("ms"), [[("" if v is None else str(v)) for v in row] for row in r.get("rows", [])], r.get("error")))
                continue
            for title, limit, sql in queries:
                try:
                    # A point lookup is too short to time alone: a hundred times as many runs.
                    ms, rows = e.query(sql, limit, a.runs * (100 if title in LOOKUPS else 1))
                    results[e.name].append((ms, rows, None))
                except RuntimeError as err:
                    results[e.name].append((None, [], str(err).splitlines()[-1] if str(err) else "failed"))
        report(engines, results, queries)
    finally:
        if pg is not None:
            pg.close()
        if not a.keep:
            shutil.rmtree(work, ignore_errors=True)


def report(engines, results, queries):
    names = [e.name for e in engines]
    peers = names[1:]
    head = "%-3s %-36s" % ("#", "query") + "".join("%12s" % n for n in names) + "".join("%12s" % ("/" + p) for p in peers) + "  rows"
    print(head)
    logs = {p: [] for p in peers}
    logs["qensql"] = []
    disagree = 0
    for i, (title, _, _) in enumerate(queries):
        ours = results["qensql"][i]
        line = "%-3d %-36s" % (i + 1, title[:36])
        for n in names:
            ms = results[n][i][0]
            line += "%12s" % ("failed" if ms is None else "%.1f" % ms)
        verdict = []
        for p in peers:
            ms = results[p][i][0]
            if ms is None or ours[0] is None:
                line += "%12s" % "-"
                continue
            line += "%12.2f" % (ours[0] / max(ms, 0.01))
            if not same_rows(normalised(ours[1]), normalised(results[p][i][1])):
                verdict.append(p)
        ok = all(results[n][i][0] is not None for n in names)
        if ok:
            for n in names:
                logs[n].append(math.log(max(results[n][i][0], 0.01)))
        if verdict:
            disagree += 1
        line += "  " + ("differ: " + ",".join(verdict) if verdict else "agree" if ours[0] is not None else "-")
        print(line)
        for n in names:
            if results[n][i][2]:
                print("    %s: %s" % (n, results[n][i][2]))
    if logs["qensql"]:
        gm = {n: math.exp(sum(logs[n]) / len(logs[n])) for n in names}
        line = "%-40s" % ("geometric mean (%d queries)" % len(logs["qensql"]))
        line += "".join("%12.1f" % gm[n] for n in names)
        line += "".join("%12.2f" % (gm["qensql"] / gm[p]) for p in peers)
        print(line)
    print("%d queries whose rows differ from qensql's in some engine" % disagree)


if __name__ == "__main__":
    main()
