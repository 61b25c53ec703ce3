#include "actions/document.hpp"

#include "orvo/base/fnv.hpp"

#include <fmt/format.h>

namespace actions::document {

using orvo::automerge::ObjId;
using orvo::automerge::ObjType;

std::expected<ObjId, orvo::automerge::Error> read_value(const orvo::automerge::Document& document,
    orvo::automerge::Transaction& transaction, ObjId parent, std::string_view key)
{
    if (auto existing = map_at(document, parent, key))
        return *existing;
    return transaction.put_object(parent, key, ObjType::Map);
}

std::string stable_hash(std::string_view comment_key, std::string_view text)
{
    std::string bytes;
    bytes.reserve(comment_key.size() + 1 + text.size());
    bytes.append(comment_key);
    bytes.push_back(static_cast<char>(0xFF));
    bytes.append(text);
    return fmt::format("reply-{:016x}", orvo::fnv1a64(bytes));
}

std::string format_key(std::string_view video_id, std::uint64_t index)
{
    return fmt::format("{}#{}", video_id, index);
}

std::string comment_key(std::string_view comment_id, std::string_view video_id, std::uint64_t index)
{
    if (!comment_id.empty())
        return std::string(comment_id);
    return format_key(video_id, index);
}

std::optional<ObjId> map_at(const orvo::automerge::Document& document, ObjId parent, std::string_view key)
{
    auto value = document.get(parent, key);
    if (!value || !value->is_map())
        return std::nullopt;
    return value->object().id;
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
    if (value->is_text())
        return document.text(value->object().id);
    return std::nullopt;
}

} // namespace actions::document
