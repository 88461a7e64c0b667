#!/usr/bin/env python3
"""Round trip of the statement echo over the SQL test programs.

`--print-text` logs every planned statement back as SQL text. That text, fed back to the
parser, must give the same tree; the test checks it as a fixpoint of the printer:

1. Each program NAME.sql of this folder is cut into its statements (the front end's own
   rule: a ';' outside quotes ends a statement; /* */ and -- comments are skipped) and run
   with `--print-text`, its own options line kept, and a `%put` marker line logged before
   every statement, so that each printed text is known to come from statement i.
2. The program runs a second time with every statement that printed exactly one text
   replaced by that text. Everything else stays as written, so every replaced statement
   meets the same tables, rows and macro variables as the original did.
3. Each replaced statement must print again, print the same text and fail nowhere: the
   printed text parsed, resolved to a tree, and that tree prints as the first one did. A
   text that does not parse, or that means something else, shows up as a missing or a
   different second text or as an error (the error lines of the second run are shown).
4. The listings of the two runs must be equal: the printed texts, run in place of the
   statements, give the same results.

A form the log writes on purpose in a shape the parser does not take back (passwords
blotted to XXX, the "calculated" and DICTIONARY. forms, comment lines of temporary
calculations) is listed in BY_DESIGN with the reason; a statement whose first text holds
one of those marks is not replaced, so it is neither run back nor compared. Statements
that do not read back yet through a fault still open are listed in KNOWN_FAULTS, each with
what goes wrong; one of them that reads back fails the test until it is taken off.

usage: print_text_round_trip.py QENSQL [CASE_DIR] [NAME ...]
"""
import concurrent.futures
import os
import re
import shlex
import subprocess
import sys
import tempfile

# Marks in a printed text that say the log wrote, by design, something the parser does
# not take back; each with the reason.
BY_DESIGN = [(re.compile(p, re.M), reason) for p, reason in [
    (r"=XXX", "passwords and secret option values are blotted in the log"),
    (r"/\*--", "computed items are listed as a comment block of temporary calculations"),
    (r"calculated ", "a reference to a computed column is written with the word calculated"),
    (r"!!subcall", "a subcall parameter without its subcall cannot be written as SQL"),
    (r"\?\?", "a leaf or a join type the printer has no SQL form for"),
    (r"\*\*\*say special", "a node kind the printer has no SQL form for"),
    (r"DICTIONARY\.", "a dictionary table is written without its alias and its columns bare, "
                      "and some of their names (LENGTH, UNIQUE) are words of the select list"),
    (r"^ +set \w+\.", "the column of an INSERT ... SET pair is written as the resolved column, "
                      "qualified by its table, where the statement takes a bare name"),
]]

# Statements (program, statement number from 1; 0 for the program's results as a whole)
# whose printed text does not yet read back as the statement it came from. These are
# faults of the printer or of the trees it is given, not forms written so on purpose;
# each stays listed until it is mended, and a listed one that reads back is reported.
KNOWN_FAULTS = {
}

HEADER = "NOTE: The statement as it will be run:"
MARK = "@@round-trip statement "


def split_statements(text):
    """Statements of a program, each without its ';', comments between them dropped."""
    out, cur, i, n, quote = [], [], 0, len(text), None
    while i < n:
        c = text[i]
        if quote:
            cur.append(c)
            if c == quote:
                quote = None  # a doubled quote closes and reopens: same effect
            i += 1
        elif c in "'\"":
            quote = c
            cur.append(c)
            i += 1
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            cur.append(" ")
        elif text.startswith("--", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            cur.append(" ")
        elif c == ";":
            out.append("".join(cur).strip())
            cur = []
            i += 1
        else:
            cur.append(c)
            i += 1
    rest = "".join(cur).strip()
    if rest:
        out.append(rest)
    return [s for s in out if s]


def options_of(program):
    first = program.split("\n", 1)[0]
    m = re.match(r"-- qensql: (.*)", first)
    return m.group(1) if m else ""


def run(qensql, options, statements):
    """Runs the statements with a marker before each; returns {i: [texts]}, log lines."""
    with tempfile.TemporaryDirectory() as work:
        args = shlex.split(options.replace("@TMP@", work))
        if "--print-text" not in args:
            args.append("--print-text")
        body = "".join(f"%put {MARK}{i};\n{s};\n" for i, s in enumerate(statements))
        path = os.path.join(work, "round_trip.sql")
        with open(path, "w") as f:
            f.write(body)
        proc = subprocess.run([qensql] + args + [path], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
    texts, errors, current, lines = {}, {}, None, None
    for line in proc.stderr.decode("latin-1").split("\n"):
        if lines is not None:
            if line == ";":
                texts.setdefault(current, []).append("\n".join(lines).strip("\n"))
                lines = None
            else:
                lines.append(line)
        elif line.startswith(MARK):
            current = int(line[len(MARK):])
        elif line == HEADER:
            lines = []
        elif line.startswith("ERROR"):
            errors.setdefault(current, []).append(line)
    return texts, errors, proc.stdout.decode("latin-1")


def by_design(text):
    return next((reason for mark, reason in BY_DESIGN if mark.search(text)), None)


# CREATE TABLE ... AS and CREATE VIEW ... AS print their query alone: the query replaces
# the part after AS.
CREATE_AS = re.compile(r"^\s*create\b.*?\bas\s*(?=\(|select\b)", re.I | re.S)


def replacement(statement, text):
    if re.match(r"\s*create\b", statement, re.I):
        m = CREATE_AS.match(statement)
        return m.group(0) + "\n" + text if m else None
    return text


def check(qensql, case):
    with open(case, encoding="latin-1") as f:
        program = f.read()
    options = options_of(program)
    statements = split_statements(program)
    first, failed, first_listing = run(qensql, options, statements)
    replaced, second_program = {}, list(statements)
    for i, texts in first.items():
        # A statement that failed may print a tree its passes left half built.
        if i is None or i in failed or len(texts) != 1 or by_design(texts[0]):
            continue
        r = replacement(statements[i], texts[0])
        if r is not None:
            replaced[i] = texts[0]
            second_program[i] = r
    if not replaced:
        return []
    second, errors, second_listing = run(qensql, options, second_program)
    faults = []
    name = os.path.basename(case)[:-4]
    if second_listing != first_listing:
        faults.append((name, 0, "%s: the results differ when the printed texts run in place "
                       "of the statements" % os.path.basename(case)))
    for i, text in sorted(replaced.items()):
        again = second.get(i, [])
        if again == [text] and i not in errors:
            continue
        faults.append((name, i + 1, "%s, statement %d: %s\n--- printed\n%s\n--- printed from "
                       "that text\n%s%s" % (
                           os.path.basename(case), i + 1, statements[i][:200], text,
                           "\n;\n".join(again) if again else "(nothing)",
                           "".join("\n" + e for e in errors.get(i, [])))))
    return faults


def main():
    qensql = os.path.abspath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.dirname(os.path.abspath(__file__))
    names = sys.argv[3:]
    cases = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith(".sql"))
    if names:
        cases = [c for c in cases if os.path.basename(c)[:-4] in names]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        results = list(pool.map(lambda c: check(qensql, c), cases))
    found = [f for r in results for f in r]
    faults = [text for program, number, text in found if (program, number) not in KNOWN_FAULTS]
    known = {(program, number) for program, number, _ in found} & set(KNOWN_FAULTS)
    checked = {os.path.basename(c)[:-4] for c in cases}
    mended = [k for k in KNOWN_FAULTS if k[0] in checked and k not in known]
    for f in faults:
        print(f + "\n", file=sys.stderr)
    for program, number in sorted(mended):
        print("%s, statement %d: listed as a known fault but reads back now: take it off the "
              "list" % (program, number), file=sys.stderr)
    print("%d programs, %d statements that do not print back the same, %d known faults" % (
        len(cases), len(faults), len(known)))
    return 1 if faults or mended else 0


if __name__ == "__main__":
    sys.exit(main())
