#include "model/channel_identity.hpp"

#include "model/library.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <algorithm>
#include <array>
#include <cctype>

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
    return std::ranges::find(tabs, orvo::text::to_lower(segment)) != tabs.end();
}

std::optional<ChannelIdentity> handle_identity(std::string_view handle, const ServiceEndpoints& endpoints)
{
    if (!is_channel_name(handle))
        return std::nullopt;
    return ChannelIdentity {
        "handle:" + orvo::text::to_lower(handle), endpoints.channel_prefix() + "@" + std::string(handle)};
}

std::optional<ChannelIdentity> id_identity(std::string_view id, const ServiceEndpoints& endpoints)
{
    if (!is_channel_id(id))
        return std::nullopt;
    return ChannelIdentity {
        "id:" + std::string(id), endpoints.channel_prefix() + "channel/" + std::string(id)};
}

// The identity named by the path of a link (without its leading slash, query and fragment).
std::optional<ChannelIdentity> path_identity(std::string_view path, const ServiceEndpoints& endpoints)
{
    while (path.ends_with('/'))
        path.remove_suffix(1);
    std::vector<std::string_view> segments;
    for (std::size_t start = 0; start <= path.size();) {
        auto const end = std::min(path.find('/', start), path.size());
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (segments.empty() || segments[0].empty())
        return std::nullopt;
    std::size_t used = 1;
    std::optional<ChannelIdentity> identity;
    if (segments[0].starts_with('@')) {
        identity = handle_identity(segments[0].substr(1), endpoints);
    } else if (segments.size() >= 2) {
        used = 2;
        if (segments[0] == "channel") {
            identity = id_identity(segments[1], endpoints);
        } else if ((segments[0] == "c" || segments[0] == "user") && is_channel_name(segments[1])) {
            identity = ChannelIdentity {std::string(segments[0]) + ":" + orvo::text::to_lower(segments[1]),
                endpoints.channel_prefix() + std::string(segments[0]) + "/" + std::string(segments[1])};
        }
    }
    if (!identity)
        return std::nullopt;
    if (segments.size() == used || (segments.size() == used + 1 && is_channel_tab(segments[used])))
        return identity;
    return std::nullopt;
}

std::optional<ChannelIdentity> handle_key_of(std::string_view handle, const ServiceEndpoints& endpoints);

} // namespace

std::optional<ChannelIdentity> channel_identity(std::string_view text, const ServiceEndpoints& endpoints)
{
    text = orvo::text::trim(text);
    if (text.empty() || text.size() > 2048)
        return std::nullopt;
    if (text.starts_with('@'))
        return handle_identity(text.substr(1), endpoints);
    std::string_view rest = text;
    using orvo::text::remove_prefix_ignoring_ascii_case;
    if (!remove_prefix_ignoring_ascii_case(rest, "https://")
        && !remove_prefix_ignoring_ascii_case(rest, "http://")) {
        // A bare channel id; other bare words cannot be told from a name.
        if (text.size() == channel_id_chars && text.starts_with("UC"))
            return id_identity(text, endpoints);
        return std::nullopt;
    }
    bool host_matched = false;
    for (std::string_view const sub : {"", "www.", "m.", "music."}) {
        std::string_view candidate = rest;
        if (remove_prefix_ignoring_ascii_case(candidate, sub)
            && remove_prefix_ignoring_ascii_case(candidate, orvo::text::to_lower(endpoints.main_host))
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
    return path_identity(rest, endpoints);
}

namespace {

// The identity a channel record's handle gives: an "@handle" or a link as it is, any other
// handle as the path of the channel's address ("c/name", "/user/name"), as device sync sends it.
std::optional<ChannelIdentity> handle_key_of(std::string_view handle, const ServiceEndpoints& endpoints)
{
    if (handle.empty())
        return std::nullopt;
    if (auto identity = channel_identity(handle, endpoints))
        return identity;
    if (handle.starts_with("http"))
        return std::nullopt;
    auto const first = handle.find_first_not_of('/');
    if (first == std::string_view::npos)
        return std::nullopt;
    return channel_identity(endpoints.channel_prefix() + std::string(handle.substr(first)), endpoints);
}

} // namespace

std::vector<std::string> own_keys(std::string_view text, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys;
    if (auto identity = channel_identity(text, endpoints))
        keys.push_back(std::move(identity->key));
    else if (is_channel_id(orvo::text::trim(text)))
        keys.push_back("id:" + std::string(orvo::text::trim(text)));
    return keys;
}

std::vector<std::string> channel_keys(const Channel& channel, const ServiceEndpoints& endpoints)
{
    std::vector<std::string> keys {"id:" + channel.id};
    if (auto handle = handle_key_of(channel.handle, endpoints); handle && handle->key != keys.front())
        keys.push_back(std::move(handle->key));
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
        known_.push_back(Known {channel.id, std::move(keys)});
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
    std::vector<std::string> keys = own_keys(entry, *endpoints_);
    for (auto const index : named_by(entry, keys))
        for (auto const& key : known_[index].keys)
            if (std::ranges::find(keys, key) == keys.end())
                keys.push_back(key);
    return keys;
}

std::optional<std::string_view> ChannelKeyIndex::channel_of(std::string_view entry) const
{
    auto const named = named_by(entry, own_keys(entry, *endpoints_));
    if (named.empty())
        return std::nullopt;
    return known_[named.front()].id;
}

std::vector<std::string> entry_identity_keys(
    const Library& library, std::string_view entry, const ServiceEndpoints& endpoints)
{
    return library.channel_key_index(endpoints).entry_keys(entry);
}

} // namespace model
