// node make_fixtures.js DIR: writes reference documents for the interop tests.
"use strict";
const fs = require("fs");
const path = require("path");
const A = require("@automerge/automerge");

const dir = process.argv[2];
fs.mkdirSync(dir, { recursive: true });
const write = (name, bytes) => fs.writeFileSync(path.join(dir, name), bytes);
const actor = (c) => c.repeat(32);

// Three actors edit the same keys concurrently.
let base = A.from({ shared: { note: "start" } }, { actor: actor("0") });
let a = A.clone(base, { actor: actor("a") });
let b = A.clone(base, { actor: actor("b") });
let c = A.clone(base, { actor: actor("c") });
a = A.change(a, (d) => { d.x = 1; d.shared.note = new A.ImmutableString("from a"); d.only_a = true; });
b = A.change(b, (d) => { d.x = new A.ImmutableString("two"); d.shared.note = new A.ImmutableString("from b"); });
c = A.change(c, (d) => { d.x = false; d.shared.nested = { deep: 3 }; d.shared.note = 7; });
let merged = A.merge(A.merge(A.clone(a), b), c);
write("conflicts.automerge", A.save(merged));

// Every value kind, nested maps, deleted keys, text, list, counter, non-ASCII keys.
let doc = A.init({ actor: actor("1") });
doc = A.change(doc, { time: 1700000000 }, (d) => {
  d.lume = { likes: { abc: true, def: false }, queue: {} };
  d.str = new A.ImmutableString("plain");
  d.text = "héllo wörld";
  d.list = [1, new A.ImmutableString("two"), null, { inner: true }];
  d.count = new A.Counter(10);
  d["clé-ü-日本"] = new A.ImmutableString("non-ascii");
  d.f = 2.5;
  d.neg = -42;
  d.u = new A.Uint(7);
  d.when = new Date(1690000000123);
  d.raw = new Uint8Array([0, 1, 254, 255]);
  d.gone = new A.ImmutableString("soon deleted");
});
doc = A.change(doc, { message: "second" }, (d) => {
  delete d.gone;
  delete d.lume.likes.def;
  d.count.increment(5);
  A.splice(d, ["text"], 0, 1, "H");
  d.list.splice(1, 1);
  d.list.push(new A.ImmutableString("end"));
});
doc = A.change(doc, (d) => { d.count.increment(-2); });
write("values.automerge", A.save(doc));
// The same history as concatenated change chunks.
write("values.changes", Buffer.concat(A.getAllChanges(doc).map((ch) => Buffer.from(ch))));

// Large enough that columns are compressed.
let big = A.init({ actor: actor("2") });
for (let i = 0; i < 40; i++) {
  big = A.change(big, (d) => {
    if (!d.items) d.items = {};
    for (let k = 0; k < 25; k++) d.items[`item-${i}-${k}`] = new A.ImmutableString(`value ${i * 25 + k} `.repeat(3));
  });
}
write("large.automerge", A.save(big));
