#pragma once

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

} // namespace actions
