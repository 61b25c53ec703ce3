// node make_long_queue.js FILE COUNT PREFIX: writes a shared library document, as another Lume
// replica built on the reference implementation would, whose queue holds COUNT video ids:
// PREFIX followed by the number, zero-padded to 11 characters in all.
"use strict";
const fs = require("fs");
const path = require("path");
const A = require("@automerge/automerge");

const [file, countText, prefix] = process.argv.slice(2);
const count = Number(countText);
if (!file || !Number.isInteger(count) || count < 0 || !prefix) {
  console.error("usage: node make_long_queue.js FILE COUNT PREFIX");
  process.exit(2);
}
const queue = {};
for (let i = 0; i < count; i++) {
  queue[prefix + String(i).padStart(11 - prefix.length, "0")] = true;
}
const doc = A.change(A.init({ actor: "55".repeat(16) }), { message: "Queue videos" }, (d) => {
  d.lume = { queue };
});
fs.mkdirSync(path.dirname(file), { recursive: true });
fs.writeFileSync(file, A.save(doc));
