// node bench.js FILE...: times load and save of each document with the reference
// implementation and prints {"FILE": {"load_ms": x, "save_ms": y}, ...}.
"use strict";
const fs = require("fs");
const A = require("@automerge/automerge");

function time(fn) {
  fn(); // warm up
  let runs = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (runs < 3 || elapsed < 1000000000n) {
    fn();
    runs++;
    elapsed = process.hrtime.bigint() - start;
  }
  return Number(elapsed) / 1e6 / runs;
}

const out = {};
for (const file of process.argv.slice(2)) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const doc = A.load(bytes);
  out[file] = {
    load_ms: time(() => A.load(bytes)),
    save_ms: time(() => A.save(doc)),
  };
}
process.stdout.write(JSON.stringify(out) + "\n");
