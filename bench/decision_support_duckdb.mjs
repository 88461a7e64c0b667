// DuckDB's side of bench/decision_support.py: opens the database file on one thread
// (extensions never installed or loaded), runs the set-up statements, then each query
// `runs` times, and prints JSON: the set-up milliseconds and, per query, the median
// milliseconds timed around the call alone, the first run's rows, or the error.
//   node decision_support_duckdb.mjs MODULES_DIR REQUEST.json
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import path from "node:path";

const [modules, requestPath] = process.argv.slice(2);
const require = createRequire(path.join(modules, "package.json"));
const { DuckDBInstance } = require("@duckdb/node-api");
const request = JSON.parse(readFileSync(requestPath, "utf8"));

const db = await DuckDBInstance.create(request.db, {
  threads: "1",
  autoinstall_known_extensions: "false",
  autoload_known_extensions: "false",
});
const con = await db.connect();
let start = performance.now();
for (const s of request.setup) await con.run(s);
const setup_ms = performance.now() - start;

const plain = (v) => (typeof v === "bigint" ? Number(v) : v === null || typeof v !== "object" ? v : String(v));
const results = [];
for (const q of request.queries) {
  const times = [];
  let rows = null;
  try {
    for (let i = 0; i < request.runs; i++) {
      start = performance.now();
      const r = await con.runAndReadAll(q);
      times.push(performance.now() - start);
      if (rows === null) rows = r.getRows().map((row) => row.map(plain));
    }
    times.sort((a, b) => a - b);
    results.push({ ms: times[Math.floor(times.length / 2)], rows });
  } catch (e) {
    results.push({ ms: null, rows: [], error: String(e.message || e) });
  }
}
process.stdout.write(JSON.stringify({ setup_ms, results }));
