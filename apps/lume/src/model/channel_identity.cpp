#include "model/channel_identity.hpp"

#include "model/library.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace model {

namespace {

constexpr std::size_t channel_id_chars = 24;
constexpr std::size_t channel_name_max_bytes = 200;

bool is_id_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A channel id as the service writes it in links: letters, digits, '-' and '_'.
bool is_channel_id(std::string_view id)
{
    return !id.empty() && id.size() <= channel_name_max_bytes && std::ranges::all_of(id, is_id_character);
}

// A handle or legacy name: valid UTF-8 without white space, control characters or the
// characters that end a path segment.
bool is_channel_name(std::string_view name)
{
    if (name.empty() || name.size() > channel_name_max_bytes)
        return false;
    bool ascii = true;
    for (char const c : name) {
        auto const byte = static_cast<unsigned char>(c);
        // ASCII control characters; the others are read below, where the name is not ASCII.
        if (byte < 0x20U || byte == 0x7FU || c == ' ' || c == '/' || c == '?' || c == '#' || c == '@'
            || c == '&' || c == '%' || c == '\\')
            return false;
        ascii = ascii && byte < 0x80U;
    }
    return ascii || (orvo::utf8::is_valid(name) && !orvo::text::has_control_character(name));
}

// The tabs of a channel page; a link to one of them names the channel.
bool is_channel_tab(std::string_view segment)
{
    static constexpr std::array<std::string_view, 10> tabs {"videos", "featured", "streams", "shorts",
        "playlists", "community", "about", "live", "podcasts", "releases"};
    return std::ranges::any_of(
        tabs, [&](std::string_view tab) { return orvo::text::equals_ignoring_ascii_case(segment, tab); });
}

// What a text names a channel by, before any link is made of it: its id, its handle (without
// the at-sign) or a legacy name ("c" or "user"), a view into the text.
using Naming = ChannelKey;

bool is_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80U; });
}

bool folds_case(ChannelKey::Kind kind)
{
    return kind != ChannelKey::Kind::Id && kind != ChannelKey::Kind::Entry;
}

std::string link_of(const Naming& naming, const ServiceEndpoints& endpoints)
{
    std::string link = endpoints.channel_prefix();
    switch (naming.kind) {
    case Naming::Kind::Id:
        link += "channel/";
        break;
    case Naming::Kind::Handle:
        link += "@";
        break;
    case Naming::Kind::Custom:
        link += "c/";
        break;
    case Naming::Kind::User:
        link += "user/";
        break;
    case Naming::Kind::Entry:
        break;
    }
    link += naming.name;
    return link;
}

std::optional<Naming> handle_naming(std::string_view handle)
{
    if (!is_channel_name(handle))
        return std::nullopt;
    return Naming {Naming::Kind::Handle, handle};
}

std::optional<Naming> id_naming(std::string_view id)
{
    if (!is_channel_id(id))
        return std::nullopt;
    return Naming {Naming::Kind::Id, id};
}

// What the path of a link names (without its leading slash, query and fragment): a channel
// page, optionally one of its tabs.
std::optional<Naming> path_naming(std::string_view path)
{
    while (path.ends_with('/'))
        path.remove_suffix(1);
    // More segments than a channel page and its tab name no channel.
    std::array<std::string_view, 3> segments;
    std::size_t count = 0;
    for (std::size_t start = 0; start <= path.size();) {
        if (count == segments.size())
            return std::nullopt;
        auto const end = std::min(path.find('/', start), path.size());
        segments[count++] = path.substr(start, end - start);
        start = end + 1;
    }
    if (count == 0 || segments[0].empty())
        return std::nullopt;
    std::size_t used = 1;
    std::optional<Naming> naming;
    if (segments[0].starts_with('@')) {
        naming = handle_naming(segments[0].substr(1));
    } else if (count >= 2) {
        used = 2;
        if (segments[0] == "channel") {
            naming = id_naming(segments[1]);
        } else if ((segments[0] == "c" || segments[0] == "user") && is_channel_name(segments[1])) {
            naming = Naming {segments[0] == "c" ? Naming::Kind::Custom : Naming::Kind::User, segments[1]};
        }
    }
    if (!naming)
        return std::nullopt;
    if (count == used || (count == used + 1 && is_channel_tab(segments[used])))
        return naming;
    return std::nullopt;
}

// What a channel address, a bare id or a bare "@handle" names (see `channel_identity`).
std::optional<Naming> channel_naming(std::string_view text, const ServiceEndpoints& endpoints)
{
    text = orvo::text::trim(text);
    if (text.empty() || text.size() > 2048)
        return std::nullopt;
    if (text.starts_with('@'))
        return handle_naming(text.substr(1));
    std::string_view rest = text;
    using orvo::text::remove_prefix_ignoring_ascii_case;
    if (!remove_prefix_ignoring_ascii_case(rest, "https://")
        && !remove_prefix_ignoring_ascii_case(rest, "http://")) {
        // A bare channel id; other bare words cannot be told from a name.
        if (text.size() == channel_id_chars && text.starts_with("UC"))
            return id_naming(text);
        return std::nullopt;
    }
    bool host_matched = false;
    for (std::string_view const sub : {"", "www.", "m.", "music."}) {
        std::string_view candidate = rest;
        if (remove_prefix_ignoring_ascii_case(candidate, sub)
            && remove_prefix_ignoring_ascii_case(candidate, endpoints.main_host)
            && (candidate.empty() || candidate.starts_with('/'))) {
            rest = candidate;
            host_matched = true;
            break;
        }
    }
    if (!host_matched || rest.empty())
        return std::nullopt;
    rest.remove_prefix(1);
    rest = rest.substr(0, std::min(rest.find('?'), rest.find('#')));
    return path_naming(rest);
}

// The naming a channel record's handle gives: an "@handle" or a link as it is, any other
// handle as the path of the channel's address ("c/name", "/user/name"), as device sync sends it.
std::optional<Naming> handle_naming_of(std::string_view handle, const ServiceEndpoints& endpoints)
{
    if (handle.empty())
        return std::nullopt;
    if (auto naming = channel_naming(handle, endpoints))
        return naming;
    if (handle.starts_with("http"))
        return std::nullopt;
    auto const first = handle.find_first_not_of('/');
    if (first == std::string_view::npos)
        return std::nullopt;
    // Read as the channel address it is the path of: trimmed at its end, cut at a query or a
    // fragment, within the length of an address.
    std::string_view path = orvo::text::trim_end(handle.substr(first));
    if (endpoints.channel_prefix().size() + path.size() > 2048)
        return std::nullopt;
    return path_naming(path.substr(0, std::min(path.find('?'), path.find('#'))));
}

} // namespace

std::string ChannelKey::text() const
{
    switch (kind) {
    case Kind::Id:
        return "id:" + std::string(name);
    case Kind::Handle:
        return "handle:" + orvo::text::to_lower(name);
    case Kind::Custom:
        return "c:" + orvo::text::to_lower(name);
    case Kind::User:
        return "user:" + orvo::text::to_lower(name);
    case Kind::Entry:
        return "entry:" + std::string(name);
    }
    return {};
}

bool operator==(const ChannelKey& a, const ChannelKey& b)
{
    if (a.kind != b.kind)
        return false;
    if (!folds_case(a.kind))
        return a.name == b.name;
    if (is_ascii(a.name) && is_ascii(b.name))
        return orvo::text::equals_ignoring_ascii_case(a.name, b.name);
    return orvo::text::to_lower(a.name) == orvo::text::to_lower(b.name);
}

std::size_t ChannelKey::Hash::operator()(const ChannelKey& key) const
{
    // The hash of the name as it compares (lower-cased where case is ignored), told apart by
    // the kind. Most names need no lower-casing and are hashed where they are.
    auto const hash_of = [&](std::string_view name) {
        return std::hash<std::string_view> {}(name)
            ^ (static_cast<std::size_t>(key.kind) * 0x9E3779B97F4A7C15ULL);
    };
    if (!folds_case(key.kind))
        return hash_of(key.name);
    bool ascii = true;
    bool upper = false;
    for (char const c : key.name) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80U;
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    if (!ascii)
        return hash_of(orvo::text::to_lower(key.name));
    if (!upper)
        return hash_of(key.name);
    std::array<char, 256> buffer;
    if (key.name.size() > buffer.size())
        return hash_of(orvo::text::ascii_lower(key.name));
    std::ranges::transform(key.name, buffer.begin(), [](char c) { return orvo::text::ascii_lower(c); });
    return hash_of(std::string_view(buffer.data(), key.name.size()));
}

void ChannelKeys::add(const ChannelKey& key)
{
    if (contains(key) || count_ == capacity)
        return;
    keys_[count_++] = key;
}

bool ChannelKeys::contains(const ChannelKey& key) const
{
    return std::ranges::find(*this, key) != end();
}

std::optional<ChannelIdentity> channel_identity(std::string_view text, const ServiceEndpoints& endpoints)
{
    auto const naming = channel_naming(text, endpoints);
    if (!naming)
        return std::nullopt;
    return ChannelIdentity {naming->text(), link_of(*naming, endpoints)};
}

std::optional<ChannelKey> own_key(std::string_view text, const ServiceEndpoints& endpoints)
{
    if (auto const naming = channel_naming(text, endpoints))
        return naming;
    if (auto const trimmed = orvo::text::trim(text); is_channel_id(trimmed))
        return ChannelKey {ChannelKey::Kind::Id, trimmed};
    return std::nullopt;
}

std::vector<std::string> own_keys(std::string_view text, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys;
    if (auto const key = own_key(text, endpoints))
        keys.push_back(key->text());
    return keys;
}

namespace {

// The handle's key of a channel record, when it has one that differs from its id's.
std::optional<ChannelKey> handle_key(const Channel& channel, const ServiceEndpoints& endpoints)
{
    auto handle = handle_naming_of(channel.handle, endpoints);
    if (handle && *handle == ChannelKey {ChannelKey::Kind::Id, channel.id})
        return std::nullopt;
    return handle;
}

} // namespace

ChannelKeys record_keys(const Channel& channel, const ServiceEndpoints& endpoints)
{
    ChannelKeys keys;
    keys.add(ChannelKey {ChannelKey::Kind::Id, channel.id});
    if (auto const handle = handle_key(channel, endpoints))
        keys.add(*handle);
    return keys;
}

std::vector<std::string> channel_keys(const Channel& channel, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys {ChannelKey {ChannelKey::Kind::Id, channel.id}.text()};
    if (auto const handle = handle_key(channel, endpoints))
        keys.push_back(handle->text());
    return keys;
}

ChannelKeyIndex::ChannelKeyIndex(const Library& library, const ServiceEndpoints& endpoints)
    : endpoints_(endpoints)
    , channels_(&library.channels)
{
    // Ids are found through the list's own index; only the handles need one here.
    known_.reserve(library.channels.size());
    by_handle_.reserve(library.channels.size());
    for (auto const& channel : library.channels) {
        auto const at = static_cast<std::uint32_t>(known_.size());
        auto const& handle = known_.emplace_back(handle_key(channel, endpoints_));
        if (handle && !channel.id.empty())
            by_handle_.try_emplace(*handle, at);
    }
}

std::vector<std::string> ChannelKeyIndex::entry_keys(std::string_view entry) const
{
    std::vector<std::string> keys;
    for (auto const& key : identify(entry).keys)
        keys.push_back(key.text());
    return keys;
}

ChannelKeyIndex::Identified ChannelKeyIndex::identify(std::string_view entry) const
{
    Identified identified;
    auto const own = own_key(entry, endpoints_);
    if (own)
        identified.keys.add(*own);
    // The channels the entry names: by its text as an id, then by its own key as an id or a
    // handle.
    auto add = [&](std::size_t at) {
        Channel const& record = (*channels_)[at];
        if (identified.record == nullptr)
            identified.record = &record;
        identified.keys.add(ChannelKey {ChannelKey::Kind::Id, record.id});
        if (known_[at])
            identified.keys.add(*known_[at]);
    };
    auto name = [&](const ChannelKey& key) {
        if (key.kind == ChannelKey::Kind::Id) {
            if (auto const at = channels_->index_of(key.name); at && !key.name.empty())
                add(*at);
        } else if (auto const found = by_handle_.find(key); found != by_handle_.end()) {
            add(found->second);
        }
    };
    ChannelKey const as_id {ChannelKey::Kind::Id, entry};
    name(as_id);
    if (own && *own != as_id)
        name(*own);
    return identified;
}

std::optional<std::string_view> ChannelKeyIndex::channel_of(std::string_view entry) const
{
    if (const Channel* const record = record_of(entry))
        return record->id;
    return std::nullopt;
}

const Channel* ChannelKeyIndex::record_of(std::string_view entry) const
{
    return identify(entry).record;
}

void ChannelEntryIndex::add(std::string_view entry)
{
    auto file = [&](std::string key) {
        auto& entries = entries_by_key_[std::move(key)];
        if (std::ranges::find(entries, entry) == entries.end())
            entries.emplace_back(entry);
    };
    auto const own = own_key(entry, endpoints_);
    if (own)
        file(own->text());
    // An entry names a record by its text as an id too (`ChannelKeyIndex::identify`).
    if (ChannelKey const as_id {ChannelKey::Kind::Id, entry}; !entry.empty() && (!own || *own != as_id))
        file(as_id.text());
}

std::vector<std::string_view> ChannelEntryIndex::entries_under(const std::vector<std::string>& keys) const
{
    std::vector<std::string_view> found;
    for (auto const& key : keys) {
        auto const filed = entries_by_key_.find(key);
        if (filed == entries_by_key_.end())
            continue;
        for (auto const& entry : filed->second)
            if (std::ranges::find(found, entry) == found.end())
                found.emplace_back(entry);
    }
    return found;
}

std::vector<std::string> entry_identity_keys(
    const Library& library, std::string_view entry, const ServiceEndpoints& endpoints)
{
    return library.channel_key_index(endpoints)->entry_keys(entry);
}

} // namespace model
