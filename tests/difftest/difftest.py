#!/usr/bin/env python3
"""Randomized differential test of qensql against SQLite.

For every seed the tester makes a few small tables (numbers and short character
values, some with leading blanks, duplicates, empty tables, and missing values in some
of them), then a batch of statements over the SQL both systems mean the same way:
single-table queries over every shared expression form, ORDER BY (by position and by
select-item label) and DISTINCT, inner and outer joins of 2 to 4 tables (with WHERE
conditions after an outer join), NATURAL and USING joins, queries over inline and
stored views (grouped ones too), GROUP BY (of columns, positions or select-item labels)
with HAVING (naming summaries by their labels too) and the shared summary functions, IN, EXISTS, ANY, SOME, ALL and scalar subqueries (correlated too), set
operators (EXCEPT ALL and INTERSECT ALL too), and UPDATE, DELETE or INSERT of a copy
followed by a read-back (a DELETE whose WHERE reads the copy again, correlated). Every statement runs in SQLite (Python's sqlite3 module) and
through `qensql --csv`; results are compared as multisets, and in order on the ORDER
BY keys. Numbers compare within the precision qensql prints; character values compare
without trailing blanks (blank padding is a dialect difference).

SQLite is given REAL columns and REAL literals (so that it never divides
integers), a case-sensitive LIKE, and the function names it knows for the same
functions (UPPER for UPCASE, RTRIM for TRIM, INSTR for INDEX, ...).  A missing value is NULL there;
every comparison SQLite is given is written out to mean what it means here (two
values, a missing value equal to itself and below every other one; `lite_cmp`), IN
a subquery becomes EXISTS with that equality, a NATURAL or USING join becomes the
ON join with it, and the row functions MIN, MAX, LENGTH, TRIM, INDEX and CATS are
given the missing-value rules they have here.  Forms whose meaning differs on purpose
(reversed BETWEEN bounds, GROUP BY without summaries, ORDER BY of an unselected
item under DISTINCT, qualifiers naming aliased tables, a blank character literal)
are not generated; as INTERSECT binds tighter than UNION and EXCEPT here while
SQLite groups every chain from the left, only a chain's first operator may be
INTERSECT.  With --indexes the tables (and the copies that are changed) get simple
and composite indexes, which must change no answer; --interpret runs qensql with
interpreted expressions.  Not avoided, and rare: a sum written a + (b + c) (or a
product a * (b * c)) is worked out here left to right as one chain of terms, so a
result may differ from SQLite's in its last bit, and a UNION, EXCEPT or DISTINCT then
keeps or drops a row that SQLite does not (seed 30587 at 80 cases: 1/3 + (0 + 1) and
1/3 + (2 + -1) are two values here; seed 60646 with --join-method hash --indexes:
(-4 / 10) * (3 * -2.5) is 3.0000000000000004 here, 3 in SQLite); and a mean is worked
out as (n * first value + sum of the differences from it) / n, so the mean of six
copies of sqrt(3) is one bit above sqrt(3) here and one bit below in SQLite: equal as
printed, such means can still order rows otherwise (seed 9170 at 100 cases).

A mismatch prints the seed, the tables (reduced to the rows that still show it),
the statements in both dialects and both answers, and the run fails.

  CI (fixed seeds, well within a minute; once as it is, once with --interpret --indexes):
    python3 tests/difftest/difftest.py --qensql build/tools/qensql/qensql
  Longer run for development (any seed range, more statements per seed):
    python3 tests/difftest/difftest.py --qensql build/tools/qensql/qensql --seeds 1-2000 --cases 120
  One seed, with the generated programs kept in a folder:
    python3 tests/difftest/difftest.py --qensql build/tools/qensql/qensql --seeds 77 --keep /tmp/dt
  Generators for known, not yet mended faults are switched off (KNOWN_FAULTS
  below); --with FAULT (repeatable) or --with all switches them on again.
"""

import argparse
import csv
import os
import random
import re
import sqlite3
import subprocess
import sys
import tempfile

# Generators switched off because the fault they show is known and being mended
# elsewhere. Each entry names the fault; remove an entry once its fault is fixed.
KNOWN_FAULTS = {
    # Not a fault of the system: NULLIF gives a missing value, which compares as the
    # smallest value here (a listed dialect difference) and as NULL in SQLite; the
    # generator does not yet keep NULLIF results out of comparisons and summaries.
    "nullif": "NULLIF results reach comparisons, where missing values and NULL differ "
              "by design",
}

ENABLED = set()

# Run options that change how qensql reads the same tables, not what it must answer:
# indexes on the tables (and on the copies that UPDATE and DELETE change).
OPTIONS = {"indexes": False}

# Set by a caller that compares this system with itself (tests/dbms/ipdiff.py: pushed
# queries against native copies): the generator then also makes the forms whose meaning
# is this system's only (reversed BETWEEN bounds, IS MISSING, date columns of type "d").
# Off, the random stream is the same as without it.
OPTIONS["host_forms"] = False


def on(feature):
    return feature not in KNOWN_FAULTS or feature in ENABLED


# ---------------------------------------------------------------- values

NUMS = [-4, -3, -2.5, -1, -0.5, 0, 0.25, 1, 1.5, 2, 3, 4, 5, 7.5, 10, 12]
KEYS = [0, 1, 2, 3, 4, 5]
CHARS = ["a", "ab", "abc", "B", "Bc", "x y", "zz", "Q", "q", "a b", "mm", "m", "Zq", " b", " Ab"]


def num_text(v):
    """A number literal: qensql form and SQLite form (always REAL)."""
    if v is None:
        return ".", "NULL"
    if float(v).is_integer():
        q = str(int(v))
    else:
        q = repr(float(v))
    s = repr(float(v))
    if v < 0:
        return "(%s)" % q, "(%s)" % s
    return q, s


def char_text(v):
    return "'%s'" % v.replace("'", "''")


# Dates of the host-forms mode, as (year, month, day).
DATES = [(2020, 2, 29), (1960, 1, 1), (1959, 12, 31), (2038, 1, 19), (1900, 3, 1)]
MONTHS = ["JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"]


# The SQLite form of a predicate only this system has (never run in SQLite).
HOST_ONLY = "(host form)"


def lit_date(v):
    y, m, d = v
    t = "'%02d%s%04d'd" % (d, MONTHS[m - 1], y)
    return E(t, "'%04d-%02d-%02d'" % v, "d")


def lit_like(r, t, nums=None):
    """A literal of type T (a number from NUMS, or from NUMS when it is given)."""
    if t == "d":
        return lit_date(r.choice(DATES))
    if t == "n":
        return lit_num(r.choice(NUMS if nums is None else nums))
    return lit_char(r.choice(CHARS))


class E:
    """A generated SQL fragment in both dialects with its type ('n' or 'c')."""

    def __init__(self, q, s, t):
        self.q, self.s, self.t = q, s, t


def lit_num(v):
    q, s = num_text(v)
    return E(q, s, "n")


def lit_char(v):
    t = char_text(v)
    return E(t, t, "c")


# ---------------------------------------------------------------- schema

class Table:
    def __init__(self, name, cols, rows):
        self.name = name
        self.cols = cols      # list of (name, type, capacity)
        self.rows = rows      # list of tuples

    def qen_ddl(self):
        cols = ", ".join("%s %s" % (n, "num" if t == "n" else "char(%d)" % cap)
                         for n, t, cap in self.cols)
        return "create table %s (%s);" % (self.name, cols)

    def lite_ddl(self):
        cols = ", ".join("%s %s" % (n, "REAL" if t == "n" else "TEXT")
                         for n, t, cap in self.cols)
        return "create table %s (%s);" % (self.name, cols)

    def inserts(self, rows=None):
        rows = self.rows if rows is None else rows
        if not rows:
            return [], []
        qv, sv = [], []
        for r in rows:
            qs, ss = [], []
            for (n, t, cap), v in zip(self.cols, r):
                if t == "n":
                    a, b = num_text(v)
                    qs.append(a.strip("()"))
                    ss.append(b.strip("()"))
                elif v is None:
                    # a blank character value is the missing value here
                    qs.append("''")
                    ss.append("NULL")
                else:
                    qs.append(char_text(v))
                    ss.append(char_text(v))
            qv.append("(%s)" % ", ".join(qs))
            sv.append("(%s)" % ", ".join(ss))
        return (["insert into %s values %s;" % (self.name, ", ".join(qv))],
                ["insert into %s values %s;" % (self.name, ", ".join(sv))])


def make_tables(rng, missing_rng=None):
    tables = []
    for i in range(1, rng.randint(2, 4) + 1):
        cols = [("k", "n", 0)]
        for j in range(rng.randint(1, 3)):
            cols.append(("x%d" % (j + 1), "n", 0))
        for j in range(rng.randint(1, 2)):
            cols.append(("c%d" % (j + 1), "c", rng.choice([4, 6, 8])))
        nrows = rng.choice([0, 1, 3, 5, 6, 8, 10, 12]) if i > 1 else rng.randint(3, 12)
        # missing values are drawn from a stream of their own, so that a seed's values
        # are the same with and without them
        missing = missing_rng.choice([0, 0, 0.15, 0.3]) if missing_rng else 0
        rows = []
        for _ in range(nrows):
            r = []
            for n, t, cap in cols:
                if n == "k":
                    r.append(rng.choice(KEYS))
                elif t == "n":
                    r.append(rng.choice(NUMS))
                else:
                    r.append(rng.choice([c for c in CHARS if len(c) <= cap]))
            if missing:
                r = [None if missing_rng.random() < missing else v for v in r]
            rows.append(tuple(r))
        tables.append(Table("t%d" % i, cols, rows))
    return tables


# ---------------------------------------------------------------- expressions

class Scope:
    """Tables visible to an expression: list of (alias, Table)."""

    def __init__(self, items, outer=None):
        self.items = items
        self.outer = outer

    def cols(self, t=None, outer_too=False):
        out = []
        for alias, tab in self.items:
            for n, ct, cap in tab.cols:
                if t is None or ct == t:
                    out.append((alias, n, ct, cap))
        if outer_too and self.outer is not None:
            out += self.outer.cols(t)
        return out


def lite_cmp(a, op, b):
    """SQLite form of a comparison as this system means it: two-valued, a missing value
    (NULL there) equal to itself and smaller than every other value."""
    if op == "=":
        return "(%s is %s)" % (a, b)
    if op == "<>":
        return "(%s is not %s)" % (a, b)
    if op in (">", ">="):
        a, b, op = b, a, "<" if op == ">" else "<="
    if op == "<":
        return "(case when %s is null then %s is not null when %s is null then 0 else %s < %s end)" % (
            a, b, b, a, b)
    return "(case when %s is null then 1 when %s is null then 0 else %s <= %s end)" % (a, b, a, b)


def cmp(a, op, b):
    return E("(%s %s %s)" % (a.q, op, b.q), lite_cmp(a.s, op, b.s), "p")


def col_expr(alias, name, t):
    ref = "%s.%s" % (alias, name) if alias else name
    return E(ref, ref, t)


class Gen:
    def __init__(self, rng, tables):
        self.rng = rng
        self.tables = tables
        self.alias_no = 0
        self.no_subq = False   # no subqueries in the expressions being made

    def alias(self, prefix):
        self.alias_no += 1
        return "%s%d" % (prefix, self.alias_no)

    # numbers -----------------------------------------------------------
    def num(self, scope, depth=2, plain=False):
        r = self.rng
        cols = scope.cols("n")
        if plain or depth <= 0 or r.random() < 0.3:
            if cols and r.random() < 0.8:
                return col_expr(*r.choice(cols)[:2], "n")
            return lit_num(r.choice(NUMS))
        d = depth - 1
        k = r.randrange(18)
        if k == 15:
            a = self.num(scope, d)
            return E("int(%s)" % a.q, "cast(cast(%s as integer) as real)" % a.s, "n")
        if k == 16:
            # the place of a text in a character value; 0 when it is not there (or missing)
            c = self.char(scope, 0)
            v = lit_char(r.choice(CHARS))
            return E("index(%s, %s)" % (c.q, v.q), "cast(coalesce(instr(%s, %s), 0) as real)" % (c.s, v.s), "n")
        if k == 17:
            a = self.num(scope, d)
            return E("sqrt(abs(%s))" % a.q, "sqrt(abs(%s))" % a.s, "n")
        if k <= 3:
            op = r.choice(["+", "-", "*"])
            a, b = self.num(scope, d), self.num(scope, d)
            return E("(%s %s %s)" % (a.q, op, b.q), "(%s %s %s)" % (a.s, op, b.s), "n")
        if k == 4:
            a = self.num(scope, d)
            if r.random() < 0.5:
                b = lit_num(r.choice([v for v in NUMS if v != 0]))
                return E("(%s / %s)" % (a.q, b.q), "(%s / %s)" % (a.s, b.s), "n")
            b = self.num(scope, d)
            return E("(%s / (abs(%s) + 1))" % (a.q, b.q),
                     "(%s / (abs(%s) + 1.0))" % (a.s, b.s), "n")
        if k == 5:
            a = self.num(scope, d)
            return E("(-%s)" % a.q, "(-%s)" % a.s, "n")
        if k == 6:
            f = r.choice(["abs", "round", "floor", "ceil"])
            a = self.num(scope, d)
            return E("%s(%s)" % (f, a.q), "%s(%s)" % (f, a.s), "n")
        if k == 7:
            a = self.num(scope, d)
            return E("sign(%s)" % a.q, "cast(sign(%s) as real)" % a.s, "n")
        if k == 8:
            a = self.num(scope, d)
            b = lit_num(r.choice([2, 3, -2, 1.5, 4]))
            return E("mod(%s, %s)" % (a.q, b.q), "mod(%s, %s)" % (a.s, b.s), "n")
        if k == 9:
            f = r.choice(["min", "max", "coalesce"])
            a, b = self.num(scope, d), self.num(scope, d)
            if f == "coalesce":
                return E("%s(%s, %s)" % (f, a.q, b.q), "%s(%s, %s)" % (f, a.s, b.s), "n")
            # MIN and MAX of values skip missing ones; SQLite's give NULL
            return E("%s(%s, %s)" % (f, a.q, b.q), "coalesce(%s(%s, %s), %s, %s)" % (f, a.s, b.s, a.s, b.s),
                     "n")
        if k == 10:
            p = self.pred(scope, d, subq=False)
            a, b = self.num(scope, d), self.num(scope, d)
            return E("(case when %s then %s else %s end)" % (p.q, a.q, b.q),
                     "(case when %s then %s else %s end)" % (p.s, a.s, b.s), "n")
        if k == 11:
            a = self.num(scope, d, plain=True)
            arms_q, arms_s = [], []
            for v in r.sample(NUMS, r.randint(1, 3)):
                lv = lit_num(v)
                e = self.num(scope, d)
                arms_q.append("when %s then %s" % (lv.q, e.q))
                arms_s.append("when %s then %s" % (lv.s, e.s))
            e = self.num(scope, d)
            return E("(case %s %s else %s end)" % (a.q, " ".join(arms_q), e.q),
                     "(case %s %s else %s end)" % (a.s, " ".join(arms_s), e.s), "n")
        if k == 12:
            c = self.char(scope, 0)
            if r.random() < 0.5:
                c = self.char_cased(scope)
            # the missing character value is one blank, of length 1
            return E("length(%s)" % c.q, "cast(coalesce(length(%s), 1) as real)" % c.s, "n")
        if k == 13 and on("nullif"):
            a, b = self.num(scope, d), self.num(scope, d, plain=True)
            return E("nullif(%s, %s)" % (a.q, b.q), "nullif(%s, %s)" % (a.s, b.s), "n")
        if (k == 13 or k == 14) and not self.no_subq:
            if on("scalar_operand") and r.random() < 0.5:
                s = self.scalar_subquery(scope)
                a = self.num(scope, d)
                op = r.choice(["+", "*"])
                return E("(%s %s %s)" % (s.q, op, a.q), "(%s %s %s)" % (s.s, op, a.s), "n")
            return self.scalar_subquery(scope, wrap=True)
        return lit_num(r.choice(NUMS))

    def char_cased(self, scope):
        cols = scope.cols("c")
        if not cols:
            return lit_char(self.rng.choice(CHARS))
        c = col_expr(*self.rng.choice(cols)[:2], "c")
        if self.rng.random() < 0.5:
            return E("upcase(%s)" % c.q, "upper(%s)" % c.s, "c")
        return E("lowcase(%s)" % c.q, "lower(%s)" % c.s, "c")

    # characters --------------------------------------------------------
    def char(self, scope, depth=1, plain=False):
        r = self.rng
        cols = scope.cols("c")
        if plain or depth <= 0 or r.random() < 0.4:
            if cols and r.random() < 0.8:
                return col_expr(*r.choice(cols)[:2], "c")
            return lit_char(r.choice(CHARS))
        d = depth - 1
        k = r.randrange(7)
        if k == 0:
            return self.char_cased(scope)
        if k == 6:
            # CATS strips both values and joins them; a missing one adds nothing
            a, b = self.char(scope, d), self.char(scope, d)
            return E("cats(%s, %s)" % (a.q, b.q),
                     "nullif(coalesce(trim(%s), '') || coalesce(trim(%s), ''), '')" % (a.s, b.s), "c")
        if k == 1:
            a = self.char(scope, d)
            # from the first place only: a blank result would be a missing value here
            i, n = 1, r.randint(1, 3)
            # trailing blanks never count here: SQLite drops them to compare alike
            # and a blank result, of a value that begins with a blank, is missing
            return E("substr(%s, %d, %d)" % (a.q, i, n), "nullif(rtrim(substr(%s, %d, %d)), '')" % (a.s, i, n),
                     "c")
        if k == 2:
            p = self.pred(scope, d, subq=False)
            a, b = self.char(scope, d), self.char(scope, d)
            return E("(case when %s then %s else %s end)" % (p.q, a.q, b.q),
                     "(case when %s then %s else %s end)" % (p.s, a.s, b.s), "c")
        if k == 3:
            a, b = self.char(scope, d), self.char(scope, d)
            return E("coalesce(%s, %s)" % (a.q, b.q), "coalesce(%s, %s)" % (a.s, b.s), "c")
        if k == 4 and on("trim_concat"):
            a, b = self.char(scope, d), self.char(scope, d)
            # a missing value is one blank, which TRIM keeps: trim of it is " "
            return E("(trim(%s) || %s)" % (a.q, b.q),
                     "nullif(rtrim(coalesce(rtrim(%s), ' ') || coalesce(%s, '')), '')" % (a.s, b.s), "c")
        return lit_char(r.choice(CHARS))

    def any(self, scope, depth=2):
        if self.rng.random() < 0.65 or not scope.cols("c"):
            return self.num(scope, depth)
        return self.char(scope, depth)

    # predicates --------------------------------------------------------
    def pred(self, scope, depth=2, subq=True):
        r = self.rng
        if OPTIONS["host_forms"] and r.random() < 0.2:
            return self.host_pred(scope)
        k = r.randrange(12 if subq else 8)
        d = max(depth - 1, 0)
        if depth > 0 and k == 0:
            a, b = self.pred(scope, d, subq), self.pred(scope, d, subq)
            op = r.choice(["and", "or"])
            return E("(%s %s %s)" % (a.q, op, b.q), "(%s %s %s)" % (a.s, op, b.s), "p")
        if depth > 0 and k == 1:
            a = self.pred(scope, d, subq)
            return E("(not %s)" % a.q, "(not %s)" % a.s, "p")
        op = r.choice(["=", "<>", "<", "<=", ">", ">="])
        if k in (2, 3, 0, 1):
            return cmp(self.num(scope, d), op, self.num(scope, d))
        if k == 4:
            return cmp(self.char(scope, d), op, self.char(scope, d))
        if k == 5:
            a = self.num(scope, d)
            lo, hi = sorted(r.sample(NUMS, 2))
            lo, hi = lit_num(lo), lit_num(hi)
            neg = r.choice(["", "not "])
            # a missing value lies below every bound
            guard = "%s is null or" % a.s if neg else "%s is not null and" % a.s
            return E("(%s %sbetween %s and %s)" % (a.q, neg, lo.q, hi.q),
                     "(%s %s %sbetween %s and %s)" % (guard, a.s, neg, lo.s, hi.s), "p")
        if k == 6:
            neg = r.choice(["", "not "])
            if r.random() < 0.5 or not scope.cols("c"):
                a = self.num(scope, d)
                vs = [lit_num(v) for v in r.sample(NUMS, r.randint(1, 4))]
            else:
                a = self.char(scope, d)
                vs = [lit_char(v) for v in r.sample(CHARS, r.randint(1, 4))]
            guard = "%s is null or" % a.s if neg else "%s is not null and" % a.s
            return E("(%s %sin (%s))" % (a.q, neg, ", ".join(v.q for v in vs)),
                     "(%s %s %sin (%s))" % (guard, a.s, neg, ", ".join(v.s for v in vs)), "p")
        if k == 7:
            a = self.char(scope, 0)
            v = r.choice(CHARS)
            pat = r.choice([v[0] + "%", "%" + v[-1], "_" + v[1:], v[:-1] + "_",
                            "%" + v[len(v) // 2] + "%", v])
            neg = r.choice(["", "not "])
            # a missing value matches as an empty text: '%' takes it, '_' does not
            return E("(%s %slike %s)" % (a.q, neg, char_text(pat)),
                     "(coalesce(%s, '') %slike %s)" % (a.s, neg, char_text(pat)), "p")
        # subquery predicates
        if k == 8 or k == 9:
            neg = r.choice(["", "not "])
            t = "n" if (r.random() < 0.6 or not scope.cols("c")) else "c"
            plain = not on("neg_zero")
            a = self.num(scope, d, plain=plain) if t == "n" else self.char(scope, 0)
            sq, sel, frm, cond = self.subquery(scope, t, plain=plain, parts=True)
            # IN compares as "=" does: a missing value is in a list that holds one
            conds = ([cond] if cond else []) + [lite_cmp(sel, "=", a.s)]
            return E("(%s %sin %s)" % (a.q, neg, sq.q),
                     "(%sexists (select 1 from %s where %s))" % (neg, frm, " and ".join(conds)), "p")
        if k == 10 and on("exists"):
            neg = r.choice(["", "not "])
            sq = self.subquery(scope, None)
            return E("(%sexists %s)" % (neg, sq.q), "(%sexists %s)" % (neg, sq.s), "p")
        if k == 11:
            return self.quantified(scope, d, op)
        a = self.num(scope, d)
        s = self.scalar_subquery(scope, wrap=r.random() < 0.5)
        return cmp(a, op, s)

    def host_pred(self, scope):
        """A predicate whose meaning is this system's own (only in the host-forms mode)."""
        r = self.rng
        k = r.randrange(4)
        if k == 0 or not scope.cols("n"):
            al, cn, ct, _ = r.choice(scope.cols())
            test = r.choice(["is missing", "is not missing", "is null", "is not null"])
            return E("(%s.%s %s)" % (al, cn, test), HOST_ONLY, "p")
        if k == 1 or not scope.cols("d"):
            # BETWEEN takes its bounds in either order
            a = self.num(scope, 1)
            lo, hi = r.sample(NUMS, 2)
            neg = r.choice(["", "not "])
            return E("(%s %sbetween %s and %s)" % (a.q, neg, lit_num(lo).q, lit_num(hi).q), HOST_ONLY, "p")
        al, cn, ct, _ = r.choice(scope.cols("d"))
        if k == 2:
            lo, hi = r.sample(DATES, 2)
            return E("(%s.%s between %s and %s)" % (al, cn, lit_date(lo).q, lit_date(hi).q), HOST_ONLY, "p")
        op = r.choice(["=", "<>", "<", "<=", ">", ">="])
        return E("(%s.%s %s %s)" % (al, cn, op, lit_date(r.choice(DATES)).q), HOST_ONLY, "p")

    def quantified(self, scope, d, op):
        """A comparison with ANY, SOME or ALL of a subquery's values. Each value compares
        as a plain comparison does (two-valued, a missing value equal to itself and below
        every other one); ANY of no values is false, ALL of no values true."""
        r = self.rng
        t = "n" if (r.random() < 0.6 or not scope.cols("c")) else "c"
        a = self.num(scope, d, plain=True) if t == "n" else self.char(scope, 0)
        sq, sel, frm, cond = self.subquery(scope, t, plain=True, parts=True)
        word = r.choice(["any", "some", "all"])
        test = lite_cmp(a.s, op, sel)
        if word == "all":
            conds = ([cond] if cond else []) + ["not %s" % test]
            lite = "(not exists (select 1 from %s where %s))" % (frm, " and ".join(conds))
        else:
            conds = ([cond] if cond else []) + [test]
            lite = "(exists (select 1 from %s where %s))" % (frm, " and ".join(conds))
        return E("(%s %s %s %s)" % (a.q, op, word, sq.q), lite, "p")

    # subqueries --------------------------------------------------------
    def inner_scope(self, scope):
        tab = self.rng.choice(self.tables)
        return Scope([(self.alias("s"), tab)], outer=scope)

    def corr_where(self, inner, scope):
        """A WHERE for a subquery: local, correlated, or both."""
        r = self.rng
        parts_q, parts_s = [], []
        if r.random() < 0.6 and scope is not None and scope.cols("n"):
            oa, on_, _, _ = r.choice(scope.cols("n"))
            ia, in_, _, _ = r.choice(inner.cols("n"))
            op = r.choice(["=", "=", "<", ">="])
            parts_q.append("%s.%s %s %s.%s" % (ia, in_, op, oa, on_))
            parts_s.append(lite_cmp("%s.%s" % (ia, in_), op, "%s.%s" % (oa, on_)))
        if r.random() < 0.5:
            p = self.pred(inner, 1, subq=False)
            parts_q.append(p.q)
            parts_s.append(p.s)
        if not parts_q:
            return "", ""
        return " where " + " and ".join(parts_q), " where " + " and ".join(parts_s)

    def subquery(self, scope, t, plain=False, parts=False):
        """A subquery; with PARTS also its SQLite select item, FROM and WHERE condition."""
        inner = self.inner_scope(scope)
        (alias, tab), = inner.items
        if t is None:
            sel = E("*", "*", None)
        elif t == "n":
            sel = self.num(inner, 1, plain=plain)
        else:
            sel = self.char(inner, 0, plain=True)
        wq, ws = self.corr_where(inner, scope)
        e = E("(select %s from %s %s%s)" % (sel.q, tab.name, alias, wq),
              "(select %s from %s %s%s)" % (sel.s, tab.name, alias, ws), "q")
        if parts:
            return e, sel.s, "%s %s" % (tab.name, alias), ws[len(" where "):]
        return e

    def scalar_subquery(self, scope, wrap=False):
        """A one-value subquery; without WRAP it never gives a missing value."""
        r = self.rng
        inner = self.inner_scope(scope)
        (alias, tab), = inner.items
        wq, ws = self.corr_where(inner, scope)
        if wrap:
            f = r.choice(["max", "min", "sum", "avg"])
            a = self.num(inner, 1)
            dv = lit_num(r.choice(NUMS))
            return E("coalesce((select %s(%s) from %s %s%s), %s)" % (f, a.q, tab.name, alias, wq, dv.q),
                     "coalesce((select %s(%s) from %s %s%s), %s)" % (f, a.s, tab.name, alias, ws, dv.s),
                     "n")
        if r.random() < 0.5:
            return E("(select count(*) from %s %s%s)" % (tab.name, alias, wq),
                     "(select cast(count(*) as real) from %s %s%s)" % (tab.name, alias, ws), "n")
        a = col_expr(alias, r.choice(inner.cols("n"))[1], "n")
        return E("(select count(distinct %s) from %s %s%s)" % (a.q, tab.name, alias, wq),
                 "(select cast(count(distinct %s) as real) from %s %s%s)" % (a.s, tab.name, alias, ws),
                 "n")

    # summaries ----------------------------------------------------------
    def summary(self, scope):
        r = self.rng
        k = r.randrange(8)
        if k == 0:
            return E("count(*)", "cast(count(*) as real)", "n")
        if k == 1:
            a = self.any(scope, 1)
            return E("count(%s)" % a.q, "cast(count(%s) as real)" % a.s, "n")
        if k == 2:
            a = col_expr(*r.choice(scope.cols())[:2], None)
            return E("count(distinct %s)" % a.q, "cast(count(distinct %s) as real)" % a.s, "n")
        if k in (3, 4):
            f = r.choice(["sum", "avg"])
            a = self.num(scope, 1)
            return E("%s(%s)" % (f, a.q), "%s(%s)" % (f, a.s), "n")
        f = r.choice(["min", "max"])
        a = self.any(scope, 1)
        return E("%s(%s)" % (f, a.q), "%s(%s)" % (f, a.s), a.t)


# ---------------------------------------------------------------- statements

class Case:
    """One check: statements run in both systems; the last one's result is compared."""

    def __init__(self, kind, q_stmts, s_stmts, order_keys=None, cleanup_q=None):
        self.kind = kind
        self.q_stmts = q_stmts
        self.s_stmts = s_stmts
        self.order_keys = order_keys or []   # 0-based result columns the order is checked on
        self.cleanup_q = cleanup_q or []


def order_by(rng, n_items, labels=False):
    if rng.random() < 0.5:
        return "", []
    keys = rng.sample(range(n_items), rng.randint(1, min(2, n_items)))
    key = (lambda k: "l%d" % (k + 1)) if labels else (lambda k: "%d" % (k + 1))
    parts = ["%s%s" % (key(k), rng.choice(["", " desc"])) for k in keys]
    return " order by " + ", ".join(parts), keys


def labelled(items):
    """The items named l1, l2, ... for an ORDER BY of their labels."""
    return [E("%s as l%d" % (e.q, i + 1), "%s as l%d" % (e.s, i + 1), e.t) for i, e in enumerate(items)]


def sel_list(items):
    return ", ".join(e.q for e in items), ", ".join(e.s for e in items)


def single_table(g):
    r = g.rng
    tab = r.choice(g.tables)
    alias = g.alias("o")
    scope = Scope([(alias, tab)])
    distinct = r.random() < 0.25
    if distinct and not on("neg_zero"):
        items = [col_expr(alias, c[1], c[2]) for c in r.sample(scope.cols(), r.randint(1, 2))]
    else:
        items = [g.any(scope, 3) for _ in range(r.randint(1, 4))]
    if r.random() < 0.15:
        items.append(g.scalar_subquery(scope, wrap=r.random() < 0.5))
    where_q = where_s = ""
    if r.random() < 0.8:
        p = g.pred(scope, 2)
        where_q, where_s = " where " + p.q, " where " + p.s
    labels = r.random() < 0.3
    ob, keys = order_by(r, len(items), labels)
    if labels:
        items = labelled(items)
    dq = "distinct " if distinct else ""
    lq, ls = sel_list(items)
    return Case("single", ["select %s%s from %s %s%s%s;" % (dq, lq, tab.name, alias, where_q, ob)],
                ["select %s%s from %s %s%s%s;" % (dq, ls, tab.name, alias, where_s, ob)], keys)


def join_query(g):
    r = g.rng
    n = r.randint(2, 4)
    tabs = [r.choice(g.tables) for _ in range(n)]
    aliases = [g.alias("j") for _ in range(n)]
    style = r.choice(["comma", "inner", "outer", "outer"])
    items_scope = Scope(list(zip(aliases, tabs)))
    if style == "comma":
        conds = []
        for i in range(1, n):
            prev = r.randrange(i)
            a = r.choice([c[0] for c in tabs[prev].cols if c[1] == "n"][:2])
            conds.append(cmp(col_expr(aliases[prev], a, "n"), "=", col_expr(aliases[i], "k", "n")))
        q_where, s_where = [c.q for c in conds], [c.s for c in conds]
        if r.random() < 0.6:
            p = g.pred(items_scope, 1)
            q_where.append(p.q)
            s_where.append(p.s)
        frm = ", ".join("%s %s" % (t.name, a) for t, a in zip(tabs, aliases))
        fq = "%s where %s" % (frm, " and ".join(q_where))
        fs = "%s where %s" % (frm, " and ".join(s_where))
        items = [g.any(items_scope, 2) for _ in range(r.randint(1, 4))]
    else:
        fq = fs = "%s %s" % (tabs[0].name, aliases[0])
        outer = False
        for i in range(1, n):
            jt = "inner join" if style == "inner" else r.choice(
                ["left join", "left join", "right join", "full join", "inner join"])
            outer = outer or jt != "inner join"
            prev = r.randrange(i)
            a = r.choice([c[0] for c in tabs[prev].cols if c[1] == "n"][:2])
            on_ = cmp(col_expr(aliases[prev], a, "n"), "=", col_expr(aliases[i], "k", "n"))
            cq, cs = on_.q, on_.s
            if r.random() < 0.3:
                # an extra condition only on the table being joined, which is never
                # null-extended here; it names a column, since SQLite 3.40 loses the
                # rows of a later RIGHT JOIN after an ON that is false by itself
                cn, ct, cap = r.choice(tabs[i].cols)
                c = col_expr(aliases[i], cn, ct)
                v = lit_like(r, ct)
                op = r.choice(["=", "<>", "<", "<=", ">", ">="])
                extra = cmp(c, op, v)
                cq = "%s and %s" % (cq, extra.q)
                cs = "%s and %s" % (cs, extra.s)
            fq += " %s %s %s on %s" % (jt, tabs[i].name, aliases[i], cq)
            fs += " %s %s %s on %s" % (jt, tabs[i].name, aliases[i], cs)
        if outer:
            # values of null-extended rows are only shown, or replaced by COALESCE
            items = []
            for _ in range(r.randint(1, 4)):
                al, cn, ct, _ = r.choice(items_scope.cols())
                c = col_expr(al, cn, ct)
                if r.random() < 0.3:
                    d = lit_like(r, ct)
                    c = E("coalesce(%s, %s)" % (c.q, d.q), "coalesce(%s, %s)" % (c.s, d.s), ct)
                items.append(c)
            wq_, ws_ = [], []
            if r.random() < 0.4:
                # IS [NOT] NULL means the same on both sides, also for null-extended rows
                al, cn, ct, _ = r.choice(items_scope.cols())
                test = r.choice(["is null", "is not null"])
                wq_.append("%s.%s %s" % (al, cn, test))
                ws_.append("%s.%s %s" % (al, cn, test))
            if r.random() < 0.3:
                # a WHERE applies after the join, to null-extended rows too: their
                # missing values compare as missing values do (lite_cmp)
                p = g.pred(items_scope, 1, subq=False)
                wq_.append(p.q)
                ws_.append(p.s)
            if wq_:
                fq += " where " + " and ".join(wq_)
                fs += " where " + " and ".join(ws_)
        else:
            items = [g.any(items_scope, 2) for _ in range(r.randint(1, 4))]
            if r.random() < 0.5:
                p = g.pred(items_scope, 1)
                fq += " where " + p.q
                fs += " where " + p.s
    ob, keys = order_by(r, len(items))
    lq, ls = sel_list(items)
    return Case("join", ["select %s from %s%s;" % (lq, fq, ob)],
                ["select %s from %s%s;" % (ls, fs, ob)], keys)


def query_case(r, kind, items, head, tail_q, tail_s):
    """SELECT head, the items, then the tail of each dialect and an ORDER BY of some items."""
    ob, keys = order_by(r, len(items))
    lq, ls = sel_list(items)
    return Case(kind, ["select %s%s%s%s;" % (head, lq, tail_q, ob)],
                ["select %s%s%s%s;" % (head, ls, tail_s, ob)], keys)


def natural_query(g):
    """NATURAL and USING joins of two tables. SQLite is given the same join written with ON,
    each shared column matched as "=" matches here and selected as the COALESCE of its two
    columns, the value the shared column has here."""
    r = g.rng
    t1, t2 = r.choice(g.tables), r.choice(g.tables)
    a1, a2 = g.alias("n"), g.alias("n")
    shared = [c for c in t1.cols if any(d[0] == c[0] for d in t2.cols)]
    kind = r.choice(["inner", "left", "left", "right", "full"])
    words = {"inner": "join", "left": "left join", "right": "right join", "full": "full join"}[kind]
    if r.random() < 0.5:
        frm_q = "%s %s natural %s %s %s" % (t1.name, a1, words, t2.name, a2)
    else:
        shared = r.sample(shared, r.randint(1, len(shared)))
        frm_q = "%s %s %s %s %s using (%s)" % (t1.name, a1, words, t2.name, a2,
                                               ", ".join(c[0] for c in shared))
    on_ = " and ".join(lite_cmp("%s.%s" % (a1, c[0]), "=", "%s.%s" % (a2, c[0])) for c in shared)
    frm_s = "%s %s %s %s %s on %s" % (t1.name, a1, words, t2.name, a2, on_)
    names = {c[0] for c in shared}
    # a shared column, bare here, is the COALESCE of both sides in SQLite
    common = [E(c[0], "coalesce(%s.%s, %s.%s)" % (a1, c[0], a2, c[0]), c[1]) for c in shared]
    others = [col_expr(a, c[0], c[1]) for a, t in ((a1, t1), (a2, t2)) for c in t.cols if c[0] not in names]
    wq = ws = ""
    if r.random() < 0.5:
        c = r.choice(common + others)
        v = lit_like(r, c.t)
        p = cmp(c, r.choice(["=", "<>", "<", "<=", ">", ">="]), v)
        wq, ws = " where " + p.q, " where " + p.s
    if r.random() < 0.3:
        key = r.choice(common)
        nums = [c for c in others if c.t == "n"]
        aggs = [E("count(*)", "cast(count(*) as real)", "n")]
        if nums:
            x = r.choice(nums)
            aggs.append(E("sum(%s)" % x.q, "sum(%s)" % x.s, "n"))
        return query_case(r, "natural", [key] + aggs, "", " from %s%s group by %s" % (frm_q, wq, key.q),
                          " from %s%s group by %s" % (frm_s, ws, key.s))
    items = r.sample(common, r.randint(1, len(common))) + r.sample(others, r.randint(0, min(3, len(others))))
    r.shuffle(items)
    distinct = "distinct " if r.random() < 0.2 else ""
    return query_case(r, "natural", items, distinct, " from %s%s" % (frm_q, wq), " from %s%s" % (frm_s, ws))


def view_query(g):
    """A query over an inline view, or over the same query stored as a view: a plain or
    a grouped query of one table, named v."""
    r = g.rng
    tab = r.choice(g.tables)
    ia = g.alias("i")
    inner = Scope([(ia, tab)])
    cols, items = [], []
    if r.random() < 0.3:
        kn, kt, _ = r.choice(tab.cols)
        key = col_expr(ia, kn, kt)
        items = [key, g.summary(inner)]
        tail_q = tail_s = " group by %s" % key.q
    else:
        items = [g.any(inner, 2) for _ in range(r.randint(1, 3))]
        tail_q = tail_s = ""
        if r.random() < 0.6:
            p = g.pred(inner, 1)
            tail_q, tail_s = " where " + p.q, " where " + p.s
    for i, e in enumerate(items):
        cols.append(("v%d" % (i + 1), e.t, 8))
    lq = ", ".join("%s as v%d" % (e.q, i + 1) for i, e in enumerate(items))
    ls = ", ".join("%s as v%d" % (e.s, i + 1) for i, e in enumerate(items))
    va = g.alias("v")
    outer = Scope([(va, Table(va, cols, []))])
    join_q = join_s = ""
    if r.random() < 0.3 and any(c[1] == "n" for c in cols):
        # the view joined with a table on one of its numeric columns
        other = r.choice(g.tables)
        oa = g.alias("b")
        vc = r.choice([c[0] for c in cols if c[1] == "n"])
        jc = cmp(col_expr(va, vc, "n"), "=", col_expr(oa, "k", "n"))
        word = r.choice(["inner join", "left join"])
        join_q = " %s %s %s on %s" % (word, other.name, oa, jc.q)
        join_s = " %s %s %s on %s" % (word, other.name, oa, jc.s)
        if word == "inner join":
            outer = Scope([(va, Table(va, cols, [])), (oa, other)])
    sel = [g.any(outer, 1) if r.random() < 0.4 else col_expr(va, c[0], c[1]) for c in r.sample(cols, r.randint(1, len(cols)))]
    wq = ws = ""
    if r.random() < 0.6:
        p = g.pred(outer, 1)
        wq, ws = " where " + p.q, " where " + p.s
    ob, keys = order_by(r, len(sel))
    oq, os_ = sel_list(sel)
    inner_q = "select %s from %s %s%s" % (lq, tab.name, ia, tail_q)
    inner_s = "select %s from %s %s%s" % (ls, tab.name, ia, tail_s)
    if r.random() < 0.3:
        # the same query stored as a view: its body is written, read back and expanded
        name = g.alias("sv")
        return Case("view", ["create view %s as %s;" % (name, inner_q),
                             "select %s from %s as %s%s%s%s;" % (oq, name, va, join_q, wq, ob)],
                    ["create view %s as %s;" % (name, inner_s),
                     "select %s from %s as %s%s%s%s;" % (os_, name, va, join_s, ws, ob)], keys,
                    cleanup_q=["drop view %s;" % name])
    return Case("view", ["select %s from (%s) as %s%s%s%s;" % (oq, inner_q, va, join_q, wq, ob)],
                ["select %s from (%s) as %s%s%s%s;" % (os_, inner_s, va, join_s, ws, ob)], keys)


def plain_summary(g, scope, counts_only=False):
    """A summary of a plain column, which may be null-extended: NULLs are skipped alike."""
    r = g.rng
    al, cn, ct, _ = r.choice(scope.cols())
    c = col_expr(al, cn, ct)
    k = r.randrange(3 if counts_only else 6)
    if k == 0:
        return E("count(*)", "cast(count(*) as real)", "n")
    if k == 1:
        return E("count(%s)" % c.q, "cast(count(%s) as real)" % c.s, "n")
    if k == 2:
        return E("count(distinct %s)" % c.q, "cast(count(distinct %s) as real)" % c.s, "n")
    if ct == "n" and k < 5:
        f = r.choice(["sum", "avg"])
        return E("%s(%s)" % (f, c.q), "%s(%s)" % (f, c.s), "n")
    f = r.choice(["min", "max"])
    return E("%s(%s)" % (f, c.q), "%s(%s)" % (f, c.s), ct)


def outer_group_query(g):
    """GROUP BY over a LEFT JOIN: groups of the preserved table, summaries over both."""
    r = g.rng
    t1, t2 = r.choice(g.tables), r.choice(g.tables)
    a1, a2 = g.alias("g"), g.alias("g")
    a = r.choice([c[0] for c in t1.cols if c[1] == "n"][:2])
    on_ = cmp(col_expr(a1, a, "n"), "=", col_expr(a2, "k", "n"))
    frm_q = "%s %s left join %s %s on %s" % (t1.name, a1, t2.name, a2, on_.q)
    frm_s = "%s %s left join %s %s on %s" % (t1.name, a1, t2.name, a2, on_.s)
    both = Scope([(a1, t1), (a2, t2)])
    left = Scope([(a1, t1)])
    gcols = [col_expr(c[0], c[1], c[2]) for c in r.sample(left.cols(), r.randint(1, 2))]
    aggs = [plain_summary(g, both) for _ in range(r.randint(1, 3))]
    items = gcols + aggs
    gq = " group by " + ", ".join(c.q for c in gcols)
    hq = hs = ""
    if r.random() < 0.5:
        h = plain_summary(g, both, counts_only=r.random() < 0.5)
        op = r.choice(["=", "<>", "<", "<=", ">", ">="])
        v = lit_like(r, h.t, [0, 1, 2, 3])
        hc = cmp(h, op, v)
        hq, hs = " having " + hc.q, " having " + hc.s
    return query_case(r, "group", items, "", " from %s%s%s" % (frm_q, gq, hq), " from %s%s%s" % (frm_s, gq, hs))


def group_query(g):
    r = g.rng
    if r.random() < 0.2:
        return outer_group_query(g)
    if r.random() < 0.7:
        tab = r.choice(g.tables)
        alias = g.alias("g")
        scope = Scope([(alias, tab)])
        frm = "%s %s" % (tab.name, alias)
        wq = ws = ""
    else:
        t1, t2 = r.choice(g.tables), r.choice(g.tables)
        a1, a2 = g.alias("g"), g.alias("g")
        scope = Scope([(a1, t1), (a2, t2)])
        frm = "%s %s, %s %s" % (t1.name, a1, t2.name, a2)
        jc = cmp(col_expr(a1, "k", "n"), "=", col_expr(a2, "k", "n"))
        wq, ws = " where " + jc.q, " where " + jc.s
    if r.random() < 0.5:
        p = g.pred(scope, 1)
        wq = (wq + " and " if wq else " where ") + p.q
        ws = (ws + " and " if ws else " where ") + p.s
    gcols = [col_expr(c[0], c[1], c[2]) for c in r.sample(scope.cols(), r.randint(1, 2))]
    by_position = r.random() < 0.3
    if by_position:
        # calculated groups, named by their place in the select list
        g.no_subq = True
        gcols = [g.any(scope, 1) for _ in range(r.randint(1, 2))]
        g.no_subq = False
    if r.random() < 0.15:
        gcols = []
    aggs = [g.summary(scope) for _ in range(r.randint(1, 3))]
    items = gcols + aggs
    # calculated groups named by their labels, a HAVING naming a summary's label
    # (CALCULATED here) and an ORDER BY of labels
    labels = by_position and gcols and r.random() < 0.5
    if labels:
        items = labelled(items)
    gq = gs = ""
    if labels:
        gq = gs = " group by " + ", ".join("l%d" % (i + 1) for i in range(len(gcols)))
    elif gcols and by_position:
        gq = gs = " group by " + ", ".join(str(i + 1) for i in range(len(gcols)))
    elif gcols:
        gq = gs = " group by " + ", ".join(c.q for c in gcols)
    if gcols and r.random() < 0.6:
        parts_q, parts_s = [], []
        for _ in range(r.randint(1, 2)):
            a = g.summary(scope)
            op = r.choice(["=", "<>", "<", "<=", ">", ">="])
            b = lit_like(r, a.t, NUMS + [1, 2, 3])
            c = cmp(a, op, b)
            if labels and r.random() < 0.5:
                i = r.randrange(len(gcols), len(items))
                lab = E("calculated l%d" % (i + 1), "l%d" % (i + 1), aggs[i - len(gcols)].t)
                c = cmp(lab, op, lit_num(r.choice(NUMS + [1, 2, 3])) if lab.t == "n" else lit_char(r.choice(CHARS)))
            parts_q.append(c.q)
            parts_s.append(c.s)
        conj = r.choice([" and ", " or "])
        gq += " having " + conj.join(parts_q)
        gs += " having " + conj.join(parts_s)
    ob, keys = order_by(r, len(items), bool(labels))
    lq, ls = sel_list(items)
    return Case("group", ["select %s from %s%s%s%s;" % (lq, frm, wq, gq, ob)],
                ["select %s from %s%s%s%s;" % (ls, frm, ws, gs, ob)], keys)


def set_side(g, sig, names=False):
    """One operand of a set operation: a select of one table with items of the types in
    SIG (named v1, v2, ... with NAMES), maybe with a WHERE."""
    r = g.rng
    cands = [t for t in g.tables if all(any(c[1] == s for c in t.cols) for s in sig)]
    tab = r.choice(cands)
    alias = g.alias("u")
    scope = Scope([(alias, tab)])
    items = []
    for s in sig:
        if on("neg_zero") and r.random() < 0.5:
            items.append(g.num(scope, 2) if s == "n" else g.char(scope, 1))
        else:
            items.append(col_expr(alias, r.choice([c for c in tab.cols if c[1] == s])[0], s))
    if names:
        items = [E("%s as v%d" % (e.q, i + 1), "%s as v%d" % (e.s, i + 1), e.t) for i, e in enumerate(items)]
    wq = ws = ""
    if r.random() < 0.6:
        p = g.pred(scope, 1)
        wq, ws = " where " + p.q, " where " + p.s
    lq, ls = sel_list(items)
    return ("select %s from %s %s%s" % (lq, tab.name, alias, wq),
            "select %s from %s %s%s" % (ls, tab.name, alias, ws))


def set_query(g):
    r = g.rng
    sig = [r.choice(["n", "n", "c"]) for _ in range(r.randint(1, 2))]
    sides = [set_side(g, sig) for _ in range(r.randint(2, 3))]
    q, s = sides[0]
    for i, (sq, ss) in enumerate(sides[1:]):
        # INTERSECT binds tighter than UNION and EXCEPT here, while SQLite groups every
        # chain from the left: the two agree when only the first operator is INTERSECT.
        ops = ["union", "union all", "except"] + (["intersect"] if i == 0 else [])
        op = r.choice(ops)
        q, s = "%s %s %s" % (q, op, sq), "%s %s %s" % (s, op, ss)
    ob, keys = order_by(r, len(sig))
    return Case("set", [q + ob + ";"], [s + ob + ";"], keys)


def set_all_query(g):
    """EXCEPT ALL and INTERSECT ALL of two operands. SQLite has neither: each operand's
    rows are numbered within their group of equal rows, so that its EXCEPT and INTERSECT
    of the numbered rows keep each row as often as the multiset operation does."""
    r = g.rng
    sig = [r.choice(["n", "n", "c"]) for _ in range(r.randint(1, 2))]
    op = r.choice(["except", "intersect"])
    (aq, a_s), (bq, bs) = set_side(g, sig, names=True), set_side(g, sig, names=True)
    cols = ", ".join("v%d" % (i + 1) for i in range(len(sig)))
    numbered = "select %s, row_number() over (partition by %s) as rn from (%%s)" % (cols, cols)
    ob, keys = order_by(r, len(sig))
    q = "%s %s all %s%s;" % (aq, op, bq, ob)
    s = "select %s from (%s %s %s)%s;" % (cols, numbered % a_s, op, numbered % bs, ob)
    return Case("set", [q], [s], keys)


def change_query(g, n):
    r = g.rng
    src = r.choice(g.tables)
    w = "w%d" % n
    copy = Table(w, src.cols, [])
    q = ["create table %s as select * from %s;" % (w, src.name)]
    s = list(q)
    if OPTIONS["indexes"]:
        # the changes keep the index up to date, and the read-back may go through it
        q.append("create index k on %s(k);" % w)
        if r.random() < 0.5:
            q.append("create index %s on %s(%s);" % ((copy.cols[1][0],) + (w, copy.cols[1][0])))
    kind = r.choice(["update", "update", "delete", "delete", "insert"])
    targets = r.sample(copy.cols, r.randint(1, min(3, len(copy.cols))))
    by_subquery = {cn for cn, ct, cap in targets if ct == "n" and r.random() < 0.2}
    readable = copy
    if kind == "update" and by_subquery and not on("update_subq_target"):
        readable = Table(w, [c for c in copy.cols if c[0] not in by_subquery], [])
    scope = Scope([(w, readable)])
    wq = ws = ""
    if r.random() < 0.8:
        p = g.pred(scope, 2)
        wq, ws = " where " + p.q, " where " + p.s
    if kind == "update":
        sets_q, sets_s = [], []
        for cn, ct, cap in targets:
            if cn in by_subquery:
                e = g.scalar_subquery(scope, wrap=r.random() < 0.5)
            elif ct == "n":
                g.no_subq = not on("update_subq_target")
                e = g.num(scope, 2)
                g.no_subq = False
            else:
                k = r.randrange(3)
                if k == 0 and any(c[0] == cn for c in readable.cols):
                    e = g.char_cased(Scope([(w, Table(w, [(cn, ct, cap)], []))]))
                elif k == 2 and any(c[0] == cn for c in readable.cols):
                    e = E("substr(%s, 2, 2)" % cn, "rtrim(substr(%s, 2, 2))" % cn, "c")
                else:
                    e = lit_char(r.choice([c for c in CHARS if len(c) <= cap]))
            sets_q.append("%s = %s" % (cn, e.q))
            sets_s.append("%s = %s" % (cn, e.s))
        q.append("update %s set %s%s;" % (w, ", ".join(sets_q), wq))
        s.append("update %s set %s%s;" % (w, ", ".join(sets_s), ws))
    elif kind == "insert":
        # rows of the table itself again, or one row of some columns (the others missing)
        if r.random() < 0.5:
            p = g.pred(Scope([(w, copy)]), 1)
            q.append("insert into %s select * from %s %s where %s;" % (w, src.name, w, p.q))
            s.append("insert into %s select * from %s %s where %s;" % (w, src.name, w, p.s))
        else:
            cols = r.sample(copy.cols, r.randint(1, len(copy.cols)))
            vals = [lit_num(r.choice(NUMS)) if ct == "n" else lit_char(r.choice([c for c in CHARS if len(c) <= cap]))
                    for cn, ct, cap in cols]
            names = ", ".join(c[0] for c in cols)
            q.append("insert into %s (%s) values (%s);" % (w, names, ", ".join(v.q for v in vals)))
            s.append("insert into %s (%s) values (%s);" % (w, names, ", ".join(v.s for v in vals)))
    elif r.random() < 0.4:
        # the WHERE reads the target again, correlated: every row is judged against the
        # table as the statement found it (SQLite's DELETE does the same)
        oa, ia = "o%d" % n, "i%d" % n
        outer = Scope([(oa, copy)])
        inner = Scope([(ia, copy)], outer=outer)
        cq, cs = g.corr_where(inner, outer)
        form = r.randrange(3)
        neg = r.choice(["", "not "])
        if form == 0:
            pq = "%sexists (select * from %s %s%s)" % (neg, w, ia, cq)
            ps = "%sexists (select * from %s %s%s)" % (neg, w, ia, cs)
        elif form == 1:
            op = r.choice(["=", "<", ">="])
            v = lit_num(r.choice([0, 1, 2, 3]))
            c = cmp(E("(select count(*) from %s %s%s)" % (w, ia, cq),
                      "(select cast(count(*) as real) from %s %s%s)" % (w, ia, cs), "n"), op, v)
            pq, ps = c.q, c.s
        else:
            cn = r.choice([c[0] for c in copy.cols if c[1] == "n"])
            conds = ([cs[len(" where "):]] if cs else []) + [lite_cmp("%s.%s" % (ia, cn), "=", "%s.%s" % (oa, cn))]
            pq = "(%s.%s %sin (select %s.%s from %s %s%s))" % (oa, cn, neg, ia, cn, w, ia, cq)
            ps = "(%sexists (select 1 from %s %s where %s))" % (neg, w, ia, " and ".join(conds))
        q.append("delete from %s as %s where %s;" % (w, oa, pq))
        s.append("delete from %s as %s where %s;" % (w, oa, ps))
    else:
        q.append("delete from %s%s;" % (w, wq))
        s.append("delete from %s%s;" % (w, ws))
    q.append("select * from %s;" % w)
    s.append("select * from %s;" % w)
    return Case(kind, q, s, cleanup_q=["drop table %s;" % w])


GENERATORS = [(single_table, 4), (join_query, 3), (group_query, 3), (set_query, 2), (set_all_query, 1), (change_query, 2),
              (natural_query, 2), (view_query, 2)]


def make_cases(rng, tables, count):
    g = Gen(rng, tables)
    gens = [f for f, w in GENERATORS for _ in range(w)]
    cases = []
    for i in range(count):
        f = rng.choice(gens)
        cases.append(f(g, i) if f is change_query else f(g))
    return cases


# ---------------------------------------------------------------- running

MARK = "QDTMARK%04d"


def table_indexes(rng, tables):
    """CREATE INDEX statements for some columns of the tables: simple ones (named as their
    column) and composite ones; drawn from a stream of their own."""
    out = []
    for t in tables:
        names = [c[0] for c in t.cols]
        for n in names:
            if rng.random() < 0.4:
                out.append("create index %s on %s(%s);" % (n, t.name, n))
        if rng.random() < 0.4:
            cols = rng.sample(names, 2)
            out.append("create index ix_%s on %s(%s);" % ("_".join(cols), t.name, ", ".join(cols)))
    return out


def qen_program(tables, cases, rows=None, indexes=()):
    lines = []
    for i, t in enumerate(tables):
        lines.append(t.qen_ddl())
        lines += t.inserts(None if rows is None else rows[i])[0]
    lines += indexes
    lines.append("create table qdtone (x num);")
    lines.append("insert into qdtone values (1);")
    for i, c in enumerate(cases):
        lines.append("select '%s' as m from qdtone;" % (MARK % i))
        lines += c.q_stmts
        lines += c.cleanup_q
    lines.append("select '%s' as m from qdtone;" % (MARK % len(cases)))
    return "\n".join(lines) + "\n"


QEN_ARGS = []


def run_qen(qensql, program, workdir):
    path = os.path.join(workdir, "program.sql")
    with open(path, "w") as f:
        f.write(program)
    p = subprocess.run([qensql, "--csv", "--no-error-stop", "--no-syntax-check"] + QEN_ARGS + [path],
                       cwd=workdir, capture_output=True, text=True, timeout=120)
    return p.stdout, p.stderr, p.returncode


def split_listing(listing, n):
    """Result of each case from the listing: None when it printed nothing, else rows."""
    lines = listing.split("\n")
    pos = {}
    for i, line in enumerate(lines):
        m = re.fullmatch(r"QDTMARK(\d{4})", line)
        if m:
            pos[int(m.group(1))] = i
    out = []
    for i in range(n):
        if i not in pos or i + 1 not in pos:
            out.append(None)
            continue
        sect = lines[pos[i] + 1:pos[i + 1] - 1]   # up to the next marker's header
        if sect and sect[0] == "":
            sect = sect[1:]
        if sect and sect[-1] == "":
            sect = sect[:-1]
        if not sect:
            out.append(None)
            continue
        # a row of one blank character value prints as an empty line
        rows = [next(csv.reader([line])) if line else [""] for line in sect[1:]]
        out.append(rows)
    return out


def run_lite(tables, cases, rows=None):
    db = sqlite3.connect(":memory:")
    db.execute("pragma case_sensitive_like = on")
    for i, t in enumerate(tables):
        db.execute(t.lite_ddl())
        for st in t.inserts(None if rows is None else rows[i])[1]:
            db.execute(st)
    results = []
    for c in cases:
        try:
            res = None
            for st in c.s_stmts:
                cur = db.execute(st)
                res = cur.fetchall()
            results.append(("ok", res))
        except sqlite3.Error as e:
            results.append(("error", str(e)))
        for st in c.s_stmts:
            m = re.match(r"create table (w\d+) ", st)
            if m:
                db.execute("drop table if exists %s" % m.group(1))
    db.close()
    return results


# ---------------------------------------------------------------- comparing

NUMBER = re.compile(r"^-?(\d*)(?:\.(\d*))?(?:[eE]([-+]?\d+))?$")


def cell_equal(q, v):
    if v is None:
        return q.strip() in (".", "")
    if isinstance(v, (int, float)):
        m = NUMBER.match(q.strip())
        if not m or q.strip() in ("", ".", "-"):
            return False
        got = float(q)
        # a printed number shows at most 8 characters: it is rounded to the last digit
        # that fits in them, and the zeros that rounding leaves at its end are dropped
        # (1/303 prints as 0.0033, from 0.003300), so a short text may be rounded too
        text = q.strip()
        tol = max(1e-6 * abs(v), 1e-9)
        if "e" in text.lower():
            decimals = len(m.group(2) or "")
            exp = int(m.group(3) or 0)
            tol = max(tol, 0.51 * 10.0 ** (exp - decimals))
        else:
            room = 8 - len(text.split(".")[0]) - 1
            if room >= 0:
                tol = max(tol, 0.51 * 10.0 ** -room)
        return abs(got - v) <= tol
    return q.rstrip() == str(v).rstrip()


def row_equal(qr, sr):
    return len(qr) == len(sr) and all(cell_equal(a, b) for a, b in zip(qr, sr))


def coarse(v):
    if v is None:
        return (0, 0)
    if isinstance(v, (int, float)):
        return (1, float("%.3g" % v))
    return (2, str(v).rstrip())


def coarse_q(cell, like):
    """The sort key of a printed cell, read like LIKE, a value SQLite gives in its column."""
    if cell.strip() in (".", ""):
        return (0, 0) if like is None or cell.strip() == "." else (2, "")
    if isinstance(like, (int, float)):
        try:
            return (1, float("%.3g" % float(cell)))
        except ValueError:
            pass
    return (2, cell.rstrip())


def same_multiset(qrows, srows):
    if len(qrows) != len(srows):
        return False
    if not srows:
        return True
    # each column read by a value SQLite gives in it (missing only where all are)
    types = [next((r[i] for r in srows if r[i] is not None), None) for i in range(len(srows[0]))]
    ss = sorted(srows, key=lambda r: [coarse(v) for v in r])
    qs = sorted(qrows, key=lambda r: [coarse_q(c, t) for c, t in zip(r, types)])
    if all(row_equal(a, b) for a, b in zip(qs, ss)):
        return True
    left = list(srows)
    for qr in qrows:
        for i, sr in enumerate(left):
            if row_equal(qr, sr):
                del left[i]
                break
        else:
            return False
    return True


def compare(case, qres, sres):
    """None when the answers agree, else a short reason."""
    status, srows = sres
    if status == "error":
        return "SQLite refused the statement (generator fault): " + srows
    if qres is None:
        return "qensql printed no result"
    if any(len(r) != len(srows[0]) for r in qres) if srows else False:
        return "column counts differ"
    if not same_multiset(qres, srows):
        return "rows differ"
    for k in case.order_keys:
        if not all(cell_equal(a[k], b[k]) for a, b in zip(qres, srows)):
            return "order differs on result column %d" % (k + 1)
    return None


# ---------------------------------------------------------------- reporting

def check_one(qensql, tables, case, rows, workdir, indexes=()):
    out, err, _ = run_qen(qensql, qen_program(tables, [case], rows, indexes), workdir)
    qres = split_listing(out, 1)[0]
    sres = run_lite(tables, [case], rows)[0]
    return compare(case, qres, sres), qres, sres, err


def minimise(qensql, tables, case, workdir, indexes=()):
    """Drop rows while the mismatch stays."""
    rows = [list(t.rows) for t in tables]
    changed = True
    while changed:
        changed = False
        for ti in range(len(tables)):
            i = 0
            while i < len(rows[ti]):
                trial = [list(r) for r in rows]
                del trial[ti][i]
                if check_one(qensql, tables, case, trial, workdir, indexes)[0]:
                    rows = trial
                    changed = True
                else:
                    i += 1
    return rows


def show_rows(rows, limit=30):
    text = []
    for r in rows[:limit]:
        text.append("    " + " | ".join("NULL" if v is None else str(v) for v in r))
    if len(rows) > limit:
        text.append("    ... %d rows in all" % len(rows))
    return "\n".join(text) if text else "    (no rows)"


def report(seed, qensql, tables, case, workdir, reason, do_minimise, indexes=()):
    rows = minimise(qensql, tables, case, workdir, indexes) if do_minimise else [t.rows for t in tables]
    why, qres, sres, err = check_one(qensql, tables, case, rows, workdir, indexes)
    if why is None:      # only shows beside the other statements of the batch
        rows = [t.rows for t in tables]
        why, qres, sres, err = check_one(qensql, tables, case, rows, workdir, indexes)
        why = why or reason + " (only in the full batch)"
    print("=" * 78)
    print("MISMATCH seed %d, %s statement: %s" % (seed, case.kind, why))
    print("-- tables (qensql):")
    for t, r in zip(tables, rows):
        print(t.qen_ddl())
        for st in t.inserts(r)[0]:
            print(st)
    for st in indexes:
        print(st)
    if QEN_ARGS:
        print("-- qensql options: " + " ".join(QEN_ARGS))
    print("-- qensql statements:")
    for st in case.q_stmts:
        print(st)
    print("-- SQLite statements:")
    for st in case.s_stmts:
        print(st)
    print("-- qensql answer:")
    print(show_rows(qres) if qres is not None else "    (nothing printed)")
    errs = [l for l in err.splitlines() if l.startswith(("ERROR", "WARNING"))]
    for l in errs[:5]:
        print("    log: " + l)
    print("-- SQLite answer:")
    print(show_rows(sres[1]) if sres[0] == "ok" else "    error: " + sres[1])
    sys.stdout.flush()


def parse_seeds(text):
    seeds = []
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-")
            seeds += list(range(int(a), int(b) + 1))
        else:
            seeds.append(int(part))
    return seeds


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--qensql", required=True, help="path of the qensql program")
    ap.add_argument("--seeds", default="1-24", help="seeds to run: 1-24, 5, 3,9-12")
    ap.add_argument("--cases", type=int, default=60, help="statements per seed")
    ap.add_argument("--with", dest="with_", action="append", default=[],
                    help="switch on a known-fault generator (or 'all')")
    ap.add_argument("--no-minimise", action="store_true", help="report mismatches unreduced")
    ap.add_argument("--max-reports", type=int, default=10, help="stop after this many mismatches")
    ap.add_argument("--keep", help="keep each seed's qensql program in this folder")
    ap.add_argument("--no-missing", action="store_true", help="tables without missing values")
    ap.add_argument("--indexes", action="store_true", help="create indexes on the tables")
    ap.add_argument("--interpret", action="store_true", help="run qensql with --interpret")
    ap.add_argument("--join-method", choices=["loop", "merge", "hash"], help="force this join method")
    args = ap.parse_args()
    OPTIONS["indexes"] = args.indexes
    if args.interpret:
        QEN_ARGS.append("--interpret")
    if args.join_method:
        QEN_ARGS.extend(["--join-method", args.join_method])
    for w in args.with_:
        if w == "all":
            ENABLED.update(KNOWN_FAULTS)
        elif w in KNOWN_FAULTS:
            ENABLED.add(w)
        else:
            ap.error("unknown fault %s (known: %s)" % (w, ", ".join(KNOWN_FAULTS)))
    qensql = os.path.abspath(args.qensql)
    off = [f for f in KNOWN_FAULTS if f not in ENABLED]
    if off:
        print("difftest: generators switched off for known faults: " + ", ".join(off))
    failures = 0
    checked = 0
    with tempfile.TemporaryDirectory() as workdir:
        for seed in parse_seeds(args.seeds):
            rng = random.Random(seed)
            tables = make_tables(rng, None if args.no_missing else random.Random(seed * 7919 + 1))
            cases = make_cases(rng, tables, args.cases)
            indexes = table_indexes(random.Random(seed * 7919 + 2), tables) if args.indexes else []
            program = qen_program(tables, cases, indexes=indexes)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                with open(os.path.join(args.keep, "seed%d.sql" % seed), "w") as f:
                    f.write(program)
            out, err, _ = run_qen(qensql, program, workdir)
            qres = split_listing(out, len(cases))
            sres = run_lite(tables, cases)
            for case, qr, sr in zip(cases, qres, sres):
                checked += 1
                why = compare(case, qr, sr)
                if why is None:
                    continue
                failures += 1
                if failures <= args.max_reports:
                    report(seed, qensql, tables, case, workdir, why, not args.no_minimise, indexes)
            if failures >= args.max_reports:
                break
    print("difftest: %d statements checked, %d mismatches" % (checked, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
