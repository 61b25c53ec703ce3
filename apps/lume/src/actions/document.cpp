/*
 * Reads and prepares maps in the shared automerge library document, and derives stable keys for
 * comments and replies. `read_value` reuses the first map that `maps_under` finds under a key and
 * creates one in the open transaction only when there is none. The two value readers turn a
 * missing value or an unexpected kind into an empty optional. Keys come from `fmt` formatting and
 * FNV-1a hashing, so every replica derives the same key from the same inputs.
 */
#include "actions/document.hpp"

#include "orvo/base/fnv.hpp"

#include <fmt/format.h>

namespace actions::document {

using orvo::automerge::ObjId;
using orvo::automerge::ObjType;

std::expected<ObjId, orvo::automerge::Error> read_value(const orvo::automerge::Document& document,
    orvo::automerge::Transaction& transaction, ObjId parent, std::string_view key)
{
    // The one parent is passed as a one-element span; the front entry is the winning value, so a
    // write lands in the map readers consult first.
    if (auto existing = maps_under(document, std::span(&parent, 1), key); !existing.empty())
        return existing.front();
    // Reached only when no map exists under the key; an error from `put_object` is returned
    // unchanged as the unexpected value.
    return transaction.put_object(parent, key, ObjType::Map);
}

std::string stable_hash(std::string_view comment_key, std::string_view text)
{
    std::string bytes;
    bytes.reserve(comment_key.size() + 1 + text.size());
    bytes.append(comment_key);
    // A 0xFF byte cannot occur in valid UTF-8, so the separator keeps ("ab", "c") and ("a", "bc")
    // from hashing the same bytes.
    bytes.push_back(static_cast<char>(0xFF));
    bytes.append(text);
    // `{:016x}` zero-pads to 16 digits: a hash of 0x1f gives "reply-000000000000001f".
    return fmt::format("reply-{:016x}", orvo::fnv1a64(bytes));
}

std::string format_key(std::string_view video_id, std::uint64_t index)
{
    // For example video "abc" and index 3 give "abc#3".
    return fmt::format("{}#{}", video_id, index);
}

std::string comment_key(std::string_view comment_id, std::string_view video_id, std::uint64_t index)
{
    if (!comment_id.empty())
        return std::string(comment_id);
    return format_key(video_id, index);
}

std::vector<ObjId> maps_under(
    const orvo::automerge::Document& document, std::span<const ObjId> parents, std::string_view key)
{
    std::vector<ObjId> maps;
    for (auto const& parent : parents) {
        // `get_all` yields each concurrent value; scalars, lists and text objects are skipped, so
        // the result can be empty.
        for (auto const& value : document.get_all(parent, key)) {
            if (value.is_map())
                maps.push_back(value.object().id);
        }
    }
    return maps;
}

std::optional<bool> read_bool(const std::optional<orvo::automerge::Value>& value)
{
    if (!value)
        return std::nullopt;
    if (const bool* flag = value->as_bool())
        return *flag;
    return std::nullopt;
}

std::optional<std::string> read_text(
    const orvo::automerge::Document& document, const std::optional<orvo::automerge::Value>& value)
{
    if (!value)
        return std::nullopt;
    if (const std::string* text = value->as_string())
        return *text;
    // A text object is read through the document, since the value holds only its object id.
    if (value->is_text())
        return document.text(value->object().id);
    return std::nullopt;
}

} // namespace actions::document
