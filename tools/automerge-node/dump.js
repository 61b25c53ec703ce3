// node dump.js FILE: prints the document in FILE as the same canonical JSON as
// build/bin/automerge-dump: {"heads": [...sorted], "root": MAP}, each map key holding its
// concurrent values, winner (greatest op id) first.
"use strict";
const fs = require("fs");
const A = require("@automerge/automerge");

function opOrder(a, b) {
  // op ids are "counter@actorhex"; greater ids first
  const [ca, aa] = a.split("@");
  const [cb, ab] = b.split("@");
  if (Number(ca) !== Number(cb)) return Number(cb) - Number(ca);
  return aa < ab ? 1 : aa > ab ? -1 : 0;
}

function hex(bytes) {
  return Buffer.from(bytes).toString("hex");
}

// Reads through the backend so that every value keeps its exact type.
function value(be, entry) {
  const [type, v] = entry;
  switch (type) {
    case "null": return null;
    case "boolean": return v;
    case "int": case "uint": case "f64": return Number(v);
    case "str": return v;
    case "counter": return { counter: Number(v) };
    case "timestamp": return { timestamp: v instanceof Date ? v.getTime() : Number(v) };
    case "bytes": return { bytes: hex(v) };
    case "map": case "table": return { map: map(be, v) };
    case "text": return { text: be.text(v) };
    case "list": {
      const n = be.length(v);
      const items = [];
      for (let i = 0; i < n; i++) {
        const all = be.getAll(v, i).sort((x, y) => opOrder(x[x.length - 1], y[y.length - 1]));
        items.push(value(be, all[0]));
      }
      return { list: items };
    }
    default: throw new Error("unexpected value type " + type);
  }
}

function map(be, obj) {
  const out = {};
  const keys = be.keys(obj).sort((a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b)));
  for (const key of keys) {
    const all = be.getAll(obj, key).sort((x, y) => opOrder(x[x.length - 1], y[y.length - 1]));
    out[key] = all.map((entry) => value(be, entry));
  }
  return out;
}

function canonical(doc) {
  return { heads: A.getHeads(doc).slice().sort(), root: map(A.getBackend(doc), "_root") };
}

module.exports = { canonical };

if (require.main === module) {
  try {
    const doc = A.load(new Uint8Array(fs.readFileSync(process.argv[2])));
    process.stdout.write(JSON.stringify(canonical(doc)) + "\n");
  } catch (e) {
    process.stderr.write("dump.js: " + e.message + "\n");
    process.exit(1);
  }
}
