// node changes.js FILE: prints, as one JSON array, the message of every change of the
// document in FILE (null when a change has none), in history order.
"use strict";
const fs = require("fs");
const A = require("@automerge/automerge");

try {
  const doc = A.load(new Uint8Array(fs.readFileSync(process.argv[2])));
  const messages = A.getAllChanges(doc).map((bytes) => A.decodeChange(bytes).message ?? null);
  process.stdout.write(JSON.stringify(messages) + "\n");
} catch (e) {
  process.stderr.write("changes.js: " + e.message + "\n");
  process.exit(1);
}
