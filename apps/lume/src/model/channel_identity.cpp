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
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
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
    if (name.empty() || name.size() > channel_name_max_bytes || !orvo::utf8::is_valid(name)
        || orvo::text::has_control_character(name))
        return false;
    return std::ranges::none_of(name, [](char c) {
        return c == ' ' || c == '/' || c == '?' || c == '#' || c == '@' || c == '&' || c == '%' || c == '\\';
    });
}

// The tabs of a channel page; a link to one of them names the channel.
bool is_channel_tab(std::string_view segment)
{
    static constexpr std::array<std::string_view, 10> tabs {"videos", "featured", "streams", "shorts",
        "playlists", "community", "about", "live", "podcasts", "releases"};
    return std::ranges::any_of(
        tabs, [&](std::string_view tab) { return orvo::text::equals_ignoring_ascii_case(segment, tab); });
}

// What a text names a channel by, before any key or link is made of it: its id, its handle
// (without the at-sign) or a legacy name ("c" or "user"), a view into the text.
struct Naming {
    enum class Kind : std::uint8_t { Id, Handle, Custom, User };
    Kind kind;
    std::string_view name;
};

std::string key_of(const Naming& naming)
{
    switch (naming.kind) {
    case Naming::Kind::Id:
        return "id:" + std::string(naming.name);
    case Naming::Kind::Handle:
        return "handle:" + orvo::text::to_lower(naming.name);
    case Naming::Kind::Custom:
        return "c:" + orvo::text::to_lower(naming.name);
    case Naming::Kind::User:
        return "user:" + orvo::text::to_lower(naming.name);
    }
    return {};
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

std::optional<ChannelIdentity> channel_identity(std::string_view text, const ServiceEndpoints& endpoints)
{
    auto const naming = channel_naming(text, endpoints);
    if (!naming)
        return std::nullopt;
    return ChannelIdentity {key_of(*naming), link_of(*naming, endpoints)};
}

std::vector<std::string> own_keys(std::string_view text, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys;
    if (auto const naming = channel_naming(text, endpoints))
        keys.push_back(key_of(*naming));
    else if (is_channel_id(orvo::text::trim(text)))
        keys.push_back("id:" + std::string(orvo::text::trim(text)));
    return keys;
}

std::vector<std::string> channel_keys(const Channel& channel, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys {"id:" + channel.id};
    if (auto const handle = handle_naming_of(channel.handle, endpoints)) {
        if (auto key = key_of(*handle); key != keys.front())
            keys.push_back(std::move(key));
    }
    return keys;
}

ChannelKeyIndex::ChannelKeyIndex(const Library& library, const ServiceEndpoints& endpoints)
    : endpoints_(&endpoints)
{
    known_.reserve(library.channels.size());
    for (auto const& channel : library.channels) {
        if (channel.id.empty() || by_id_.contains(channel.id))
            continue;
        auto keys = channel_keys(channel, endpoints);
        by_id_.emplace(channel.id, known_.size());
        for (auto const& key : keys)
            by_key_.try_emplace(key, known_.size());
        known_.push_back(Known {&channel, std::move(keys)});
    }
}

std::vector<std::size_t> ChannelKeyIndex::named_by(
    std::string_view entry, const std::vector<std::string>& own) const
{
    std::vector<std::size_t> named;
    auto add = [&](std::size_t index) {
        if (std::ranges::find(named, index) == named.end())
            named.push_back(index);
    };
    if (auto by_id = by_id_.find(entry); by_id != by_id_.end())
        add(by_id->second);
    for (auto const& key : own)
        if (auto by_key = by_key_.find(key); by_key != by_key_.end())
            add(by_key->second);
    return named;
}

std::vector<std::string> ChannelKeyIndex::entry_keys(std::string_view entry) const
{
    return identify(entry).keys;
}

ChannelKeyIndex::Identified ChannelKeyIndex::identify(std::string_view entry) const
{
    Identified identified {own_keys(entry, *endpoints_), nullptr};
    auto const named = named_by(entry, identified.keys);
    for (auto const index : named)
        for (auto const& key : known_[index].keys)
            if (std::ranges::find(identified.keys, key) == identified.keys.end())
                identified.keys.push_back(key);
    if (!named.empty())
        identified.record = known_[named.front()].record;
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
    auto const named = named_by(entry, own_keys(entry, *endpoints_));
    return named.empty() ? nullptr : known_[named.front()].record;
}

std::vector<std::string> entry_identity_keys(
    const Library& library, std::string_view entry, const ServiceEndpoints& endpoints)
{
    return library.channel_key_index(endpoints).entry_keys(entry);
}

} // namespace model
