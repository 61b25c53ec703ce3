// node read_history.js FILE: loads an owner-local history file with the reference
// implementation and prints {"entries": {id: text}, "clears": {id: text}, "migrated": bool|null}
// from the winning values under "owner_history".
"use strict";
const fs = require("fs");
const A = require("@automerge/automerge");

function texts(map) {
  const out = {};
  for (const key of Object.keys(map || {})) {
    const value = map[key];
    // Scalar strings load as ImmutableString; a collaborative text object would be a plain string.
    if (!(value instanceof A.ImmutableString)) {
      throw new Error(`value under ${key} is not a string scalar`);
    }
    out[key] = value.toString();
  }
  return out;
}

try {
  const doc = A.load(new Uint8Array(fs.readFileSync(process.argv[2])));
  const history = doc.owner_history || {};
  const migrated = history.legacy_shared_migration_v1;
  process.stdout.write(JSON.stringify({
    entries: texts(history.entries),
    clears: texts(history.clears),
    migrated: migrated === undefined ? null : migrated,
  }) + "\n");
} catch (e) {
  process.stderr.write("read_history.js: " + e.message + "\n");
  process.exit(1);
}
