// node make_library_document.js DIR: writes shared library documents the way another Lume
// replica built on the reference implementation would, for the mirror tests.
//   library.automerge     every key of the "lume" map, with false entries, values of the
//                         wrong kind and an unknown preferred quality
//   text-values.automerge the preferred quality and a category mode as text objects
//   lume-text.automerge   "lume" itself a text, not a map
//   concurrent-lume.automerge
//                         two replicas that each made "lume" before they met, merged; then
//                         two that each made "comment_likes" under the shared "lume", merged
"use strict";
const fs = require("fs");
const path = require("path");
const A = require("@automerge/automerge");

const dir = process.argv[2];
fs.mkdirSync(dir, { recursive: true });
const write = (name, doc) => fs.writeFileSync(path.join(dir, name), A.save(doc));
const s = (text) => new A.ImmutableString(text);

let doc = A.init({ actor: "11".repeat(16) });
doc = A.change(doc, { message: "Set video liked" }, (d) => {
  d.lume = {
    likes: { v1: true, v2: false, v3: s("yes"), unknown: true },
    comment_likes: { "v1#0": true, "v1#00000000000000ff": false, odd: s("true"), n: 1 },
    comment_replies: { "v1#0": { "reply-0000000000000000": s("hello") } },
    queue: { b: true, a: true, c: false },
    subscriptions: { UC2: true, UC1: true, UC3: false },
    settings: {
      sponsorblock: false,
      dearrow: true,
      dearrow_titles: false,
      dearrow_thumbnails: s("off"),
      return_dislike: false,
      autoplay: false,
      show_comments: true,
      preferred_quality: s("4k"),
      sponsor_categories: { sponsor: s("show"), selfpromo: s("disabled"), intro: s("fast"), filler: s("skip"), unknown: s("show") },
    },
    private_history: { "user:x": { clears: {}, entries: {} } },
  };
});
write("library.automerge", doc);

let texts = A.init({ actor: "22".repeat(16) });
texts = A.change(texts, (d) => {
  d.lume = { settings: { preferred_quality: "480p", sponsor_categories: { outro: "disabled" } } };
});
write("text-values.automerge", texts);

let lumeText = A.init({ actor: "33".repeat(16) });
lumeText = A.change(lumeText, (d) => { d.lume = s("not a map"); });
write("lume-text.automerge", lumeText);

// Two programs started on a fresh folder at once: each makes its own "lume" map.
let first = A.change(A.init({ actor: "44".repeat(16) }), (d) => {
  d.lume = {
    likes: { v1: true },
    queue: { a: true },
    subscriptions: { UC1: true },
    settings: { autoplay: false, sponsor_categories: { sponsor: "show" } },
  };
});
let second = A.change(A.init({ actor: "55".repeat(16) }), (d) => {
  d.lume = {
    likes: { v2: true },
    queue: { b: true },
    subscriptions: { UC2: true },
    settings: { preferred_quality: "720p", sponsor_categories: { filler: "disabled" } },
  };
});
let met = A.merge(A.clone(first, { actor: "66".repeat(16) }), second);
// Below the "lume" that wins, each side makes "comment_likes" before seeing the other's.
let left = A.change(A.clone(met, { actor: "77".repeat(16) }), (d) => { d.lume.comment_likes = { c1: true }; });
let right = A.change(A.clone(met, { actor: "88".repeat(16) }), (d) => { d.lume.comment_likes = { c2: true }; });
met = A.merge(left, right);
const conflicts = (doc, key) => Object.keys(A.getConflicts(doc, key) || {}).length;
if (conflicts(met, "lume") !== 2 || conflicts(met.lume, "comment_likes") !== 2) {
  console.error("the replicas did not make concurrent maps");
  process.exit(1);
}
write("concurrent-lume.automerge", met);
