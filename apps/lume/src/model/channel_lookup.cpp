/*
 * Answers channel questions of the library for device sync and the picture loader. Both functions
 * look an entry or id up with `Library::channel` and fall back to the text itself when no record
 * is known.
 */
#include "model/channel_lookup.hpp"

#include "model/service_link.hpp"

#include <set>

namespace model {

std::optional<std::string> channel_url(
    const Library& library, std::string_view entry, const ServiceEndpoints& endpoints)
{
    const Channel* const known = library.channel(entry);
    if (known == nullptr)
        return canonical_service_link(entry, endpoints);
    if (known->handle.starts_with("http"))
        return canonical_service_link(known->handle, endpoints);
    std::string_view handle = known->handle;
    // Leading slashes are dropped before the prefix goes in front, so "//@name" gives the prefix
    // and "@name"; a handle of only slashes, or an empty one, gives the bare prefix.
    auto const first = handle.find_first_not_of('/');
    handle = first == std::string_view::npos ? std::string_view {} : handle.substr(first);
    return endpoints.channel_prefix() + std::string(handle);
}

std::vector<std::string> needs_avatar_filter(const Library& library, std::span<const std::string> channel_ids)
{
    std::vector<std::string> result;
    std::set<std::string_view> seen;
    for (auto const& id : channel_ids) {
        if (id.empty() || !seen.insert(id).second)
            continue;
        const Channel* const known = library.channel(id);
        if (known == nullptr || known->avatar_url.empty())
            result.push_back(id);
    }
    return result;
}
} // namespace model
