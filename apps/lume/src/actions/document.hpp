#pragma once

#include "orvo/automerge/document.hpp"
#include "orvo/automerge/model/error.hpp"
#include "orvo/automerge/transaction.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading and shaping the maps of the shared library document.
namespace actions::document {

// The map under `key` of `parent`: the first of `maps_under` when the key holds several
// concurrent values, so that a change goes where the reader looks first. When the key is
// missing or holds no map (a scalar, a list, a text object), a new empty map replaces it.
[[nodiscard]] std::expected<orvo::automerge::ObjId, orvo::automerge::Error> read_value(
    const orvo::automerge::Document& document, orvo::automerge::Transaction& transaction,
    orvo::automerge::ObjId parent, std::string_view key);

// The id of a reply: "reply-" and the FNV-1a hash of the comment key, one 0xFF byte and the
// text, as 16 lowercase hexadecimal digits.
[[nodiscard]] std::string stable_hash(std::string_view comment_key, std::string_view text);

// The key of a comment without an id of its own: "{video id}#{index}".
[[nodiscard]] std::string format_key(std::string_view video_id, std::uint64_t index);

// The comment id when it is not empty, else `format_key` of the video id and index.
[[nodiscard]] std::string comment_key(
    std::string_view comment_id, std::string_view video_id, std::uint64_t index);

// The maps under `key` in any of `parents`, every concurrent value included. Two programs
// that each started the document (or one of its maps) before seeing the other's file both
// keep theirs under one key after the merge; a reader that looks at only one of them hides
// the other's changes. In order of precedence: the parents in their order, and under each
// the winning value first, then the others by descending op id (the same on every replica).
[[nodiscard]] std::vector<orvo::automerge::ObjId> maps_under(const orvo::automerge::Document& document,
    std::span<const orvo::automerge::ObjId> parents, std::string_view key);

// The boolean a value holds; none for a missing value or any other kind.
[[nodiscard]] std::optional<bool> read_bool(const std::optional<orvo::automerge::Value>& value);

// The text a value holds, as a string scalar or as a text object; none for anything else.
[[nodiscard]] std::optional<std::string> read_text(
    const orvo::automerge::Document& document, const std::optional<orvo::automerge::Value>& value);

} // namespace actions::document
