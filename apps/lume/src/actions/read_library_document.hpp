#pragma once

#include "actions/lume_action.hpp"
#include "model/library.hpp"
#include "orvo/automerge/document.hpp"

namespace actions {

// Mirrors the "lume" map of the shared library document into the library: likes of known
// videos, comment likes, subscriptions, the queue and the settings. A part that is missing or
// of the wrong kind leaves the matching part of the library as it was; nothing here fails.
// Where a merge left several concurrent maps under one key, all of them are read, and a key's
// value comes from the first that holds one (`document::maps_under` gives the order).
// Answers whether anything in the library changed. Runs on the UI thread once per frame.
bool read_library_document(model::Library& library, const orvo::automerge::Document& document);

// Mirrors the part of the document that `action` writes (a like, a queue entry, a subscription
// and its time, a comment like, the settings) into the library: the edit `read_library_document`
// makes for those keys, read from the document as it is now, so a refused action changes
// nothing. It assumes the rest of the library is as the last full read left it. Answers
// whether the library changed. For a library change made in this process, in place of reading
// the whole document.
bool mirror_action(
    model::Library& library, const orvo::automerge::Document& document, const LumeAction& action);

// Whether `mirror_action`, once `action` is written, leaves the library as a whole read would:
// the maps the action writes are in the document already. A write that makes a map (the first
// like, the first queued video) makes the whole read replace a list it had left alone.
[[nodiscard]] bool mirrors_as_whole_read(const orvo::automerge::Document& document, const LumeAction& action);

} // namespace actions
