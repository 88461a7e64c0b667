#!/usr/bin/env python3
"""Randomized check of the PUT reduction: random numeric values (missing ones included),
random user-defined formats (ranges with excluded bounds, LOW, HIGH, single values, with and without OTHER) and random
literals, then random dates and times under date and time formats (locale and language formats too) with labels taken
from values near them; every query is run reduced (ALL, SYS_SQLREDUCEPUTOBS=0) and
unreduced (NONE), and the two listings must be the same.
Usage: random_check.py QENSQL [SEED]."""
import datetime, os, random, re, subprocess, sys, tempfile

qensql = sys.argv[1]
seed = int(sys.argv[2]) if len(sys.argv) > 2 else 27
rng = random.Random(seed)
labels = ["A", "B", "C", "LOW", "HI", "x y"]

def make_format(name):
    points = sorted(rng.sample(range(-5, 15), 6))
    items = []
    for k in range(0, 6, 2):
        lo, hi = points[k], points[k + 1]
        lo_s = "low" if rng.random() < 0.15 and k == 0 else str(lo)
        hi_s = "high" if rng.random() < 0.15 and k == 4 else str(hi)
        sep = rng.choice(["-", "<-", "-<", "<-<"])
        if rng.random() < 0.35:
            # Single values, which a label matching only them reduces to an IN list.
            items.append(f"{lo}={rng.choice(labels)}")
            items.append(f"{hi}={rng.choice(labels)}")
        else:
            items.append(f"{lo_s}{sep}{hi_s}={rng.choice(labels)}")
    if rng.random() < 0.3:
        items.append(f"{rng.choice(['.', '.A'])}={rng.choice(labels)}")
    if rng.random() < 0.75:
        items.append(f"other={rng.choice(labels)}")
    return f"{name} " + ", ".join(items)

def value():
    r = rng.random()
    if r < 0.1:
        return rng.choice([".", ".A", ".Z", "._"])
    if r < 0.5:
        return str(rng.randint(-6, 16))
    return str(rng.randint(-60, 160) / 10)

def literal():
    return "'" + rng.choice(labels + ["Q", ""]) + "'"

# Names of two languages of the language date formats, months from January and
# weekdays from Sunday, as those formats write them.
NLD_MONTHS = "Januari Februari Maart April Mei Juni Juli Augustus September Oktober November December".split()
NLD_ABBR = "JAN FEB MRT APR MEI JUN JUL AUG SEP OKT NOV DEC".split()
AFR_DAYS = "Sondag Maandag Dinsdag Woensdag Donderdag Vrydag Saterdag".split()
# Month names of a language whose weekday names are not held.
ITA_MONTHS = "Gennaio Febbraio Marzo Aprile Maggio Giugno Luglio Agosto Settembre Ottobre Novembre Dicembre".split()
DAN_ABBR = "JAN FEB MAR APR MAJ JUN JUL AUG SEP OKT NOV DEC".split()

def date_labels(days):
    d = datetime.date(1960, 1, 1) + datetime.timedelta(days=days)
    q = (d.month - 1) // 3 + 1
    return [("date9.", d.strftime("%d%b%Y").upper()), ("date7.", d.strftime("%d%b%y").upper()),
            ("monyy7.", d.strftime("%b%Y").upper()), ("yyq6.", f"{d.year}Q{q}"),
            ("weekdate3.", d.strftime("%a")), ("year4.", str(d.year)), ("mmddyy10.", d.strftime("%m/%d/%Y")),
            # Locale formats in en_US, right-aligned in their width.
            ("nldate20.", f"{d.strftime('%B')} {d.day}, {d.year}".rjust(20)),
            ("nldatew29.", f"{d.strftime('%A')}, {d.strftime('%B')} {d.day}, {d.year}".rjust(29)),
            ("nldatemn9.", d.strftime("%B").rjust(9)), ("nldateym7.", f"{d.year}M{d.month:02d}"),
            # Language date formats; Python's weekday() counts from Monday as 0.
            ("engdfde9.", d.strftime("%d%b%Y").upper()), ("nlddfmy7.", f"{NLD_ABBR[d.month - 1]}{d.year}"),
            ("nlddfwdx18.", f"{d.day} {NLD_MONTHS[d.month - 1]} {d.year}".rjust(18)),
            ("afrdfdwn4.", AFR_DAYS[(d.weekday() + 1) % 7][:4]), ("engdfdn1.", str(d.weekday() + 1)),
            ("engdfmn3.", d.strftime("%b")), ("itadfmn9.", ITA_MONTHS[d.month - 1].rjust(9)),
            ("dandfde9.", f"{d.day:02d}{DAN_ABBR[d.month - 1]}{d.year}")]

def time_labels(seconds):
    h, m = seconds // 3600, (seconds // 60) % 60
    return [("time5.", f"{h:>2}:{m:02d}".rjust(5)), ("time2.", f"{h:>2}")]

def run(work, program, formats, extra=()):
    path = os.path.join(work, "p.sql")
    with open(path, "w") as fh:
        fh.write(program)
    args = [qensql, "--set", "SYS_SQLREDUCEPUTOBS=0", *extra]
    for f in formats:
        args += ["--format", f]
    out = {}
    for mode in ("NONE", "ALL"):
        p = subprocess.run(args + ["--print-text", "--set", f"SYS_SQLREDUCEPUT={mode}", path], cwd=work,
                           capture_output=True, text=True)
        out[mode] = (p.returncode, p.stdout)
        if mode == "ALL":
            lists[0] += len(re.findall(r"^ +where .*\bin \(", p.stderr, re.M))
    return out

lists = [0]  # reduced WHERE clauses written with an IN list
fail = 0
with tempfile.TemporaryDirectory() as work:
    for round_ in range(4):
        days = [rng.randint(-25000, 50000) for _ in range(30)]
        secs = [rng.randint(0, 100000) for _ in range(30)]
        rows = " ".join(f"values ({i}, {d if rng.random() > 0.1 else '.'}, {t if rng.random() > 0.1 else '.A'})"
                        for i, (d, t) in enumerate(zip(days, secs)))
        queries = []
        for _ in range(20):
            near = rng.choice(days) + rng.choice([0, 0, 1, -1, 36525])
            f, label = rng.choice(date_labels(near))
            op = rng.choice(["=", "ne", "in"])
            rhs = f"('{label}', '{rng.choice(date_labels(rng.choice(days)))[1]}')" if op == "in" else f"'{label}'"
            queries.append(f"select id from t where put(dt, {f}) {op} {rhs};")
            f, label = rng.choice(time_labels(rng.choice(secs) + rng.choice([0, 59, 60, -1])))
            queries.append(f"select id from t where put(tm, {f}) {rng.choice(['=', 'ne'])} '{label}';")
        program = "create table t (id num, dt num, tm num);\ninsert into t " + rows + ";\n" + "\n".join(queries) + "\n"
        out = run(work, program, [], ["--option", "YEARCUTOFF=1920"])
        if out["NONE"] != out["ALL"] or out["NONE"][0] != 0:
            fail = 1
            print(f"dates round {round_}: reduced and unreduced differ (status {out['NONE'][0]}, {out['ALL'][0]})")
            print(program)
            break
    for round_ in range(12):
        formats = [make_format(f"RF{chr(65 + i)}") for i in range(3)]
        rows = " ".join(f"values ({i}, {value()})" for i in range(40))
        queries = []
        for _ in range(15):
            f = rng.choice(["rfa", "rfb", "rfc"])
            op = rng.choice(["=", "ne", "in", "not in", "between"])
            wrap = rng.choice(["put(x, %s.)", "strip(put(x, %s.))", "upcase(put(x, %s.))"]) % f
            if op in ("in", "not in"):
                rhs = "(" + ", ".join(literal() for _ in range(rng.randint(1, 3))) + ")"
            elif op == "between":
                rhs = literal() + " and " + literal()
            else:
                rhs = literal()
            queries.append(f"select id from t where {wrap} {op} {rhs};")
        program = "create table t (id num, x num);\ninsert into t " + rows + ";\n" + "\n".join(queries) + "\n"
        out = run(work, program, formats)
        if out["NONE"] != out["ALL"] or out["NONE"][0] != 0:
            fail = 1
            print(f"round {round_}: reduced and unreduced differ (status {out['NONE'][0]}, {out['ALL'][0]})")
            print("formats:", formats)
            print(program)
            break
if lists[0] == 0:
    # Every run above compared rows; this one makes sure the list form was among them.
    print("no reduction was written as an IN list: the check did not cover that form")
    fail = 1
sys.exit(fail)
