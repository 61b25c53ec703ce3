/*
 * Gives the default behaviour of `Backend`'s replaceable operations and sends each query to the
 * operation of its kind. The subscription feed asks for each channel in turn and merges the upload
 * lists with `interleave`. `query` visits the variant with one call operator per alternative, and
 * each calls the matching virtual, so an implementation's override is also reached through
 * `query`.
 */
#include "backend/backend.hpp"

#include "backend/interleave.hpp"

namespace backend {

Answer<PlaylistContents> Backend::playlist(std::string_view) const
{
    return std::unexpected(BackendError {"this backend cannot resolve playlists"});
}

Answer<std::vector<model::Comment>> Backend::comments(std::string_view) const
{
    // An empty list is a success, not an error.
    return std::vector<model::Comment> {};
}

Answer<BackendResult> Backend::popular_search(std::string_view topic) const
{
    // The call goes through the virtual `search`, so an implementation's search is used.
    return search(topic);
}

Answer<PlaybackSource> Backend::resolve_source(std::string_view) const
{
    return std::unexpected(BackendError {"this backend cannot resolve a playback source"});
}

Answer<BackendResult> Backend::subscription_feed(std::span<const std::string> references) const
{
    // No references gives an empty success, not the "no uploads" error below.
    if (references.empty())
        return BackendResult::Videos {};
    std::vector<std::vector<model::Video>> kept;
    for (auto const& reference : references) {
        auto answer = channel(reference);
        // A failed channel is dropped, and its error is not kept.
        if (!answer)
            continue;
        // An answer of another kind, or a channel with no uploads, is skipped as well.
        if (auto* found = std::get_if<BackendResult::Channel>(&answer->value);
            found && !found->uploads.empty())
            kept.push_back(std::move(found->uploads));
    }
    if (kept.empty())
        return std::unexpected(BackendError {"no uploads across subscriptions"});
    return BackendResult::Videos {interleave(std::move(kept))};
}

Answer<BackendResult> Backend::query(BackendQuery query) const
{
    struct Dispatch {
        const Backend& backend;
        Answer<BackendResult> operator()(const BackendQuery::Search& q) const
        {
            return backend.search(q.query);
        }
        Answer<BackendResult> operator()(const BackendQuery::Video& q) const
        {
            return backend.video(q.video_id);
        }
        Answer<BackendResult> operator()(const BackendQuery::Channel& q) const
        {
            return backend.channel(q.reference);
        }
        Answer<BackendResult> operator()(const BackendQuery::Related& q) const
        {
            return backend.related(q.video_id);
        }
        Answer<BackendResult> operator()(const BackendQuery::Trending&) const { return backend.trending(); }
        Answer<BackendResult> operator()(const BackendQuery::SubscriptionFeed& q) const
        {
            return backend.subscription_feed(q.references);
        }
    };
    // Each alternative of `BackendQuery::Variant` needs an operator in `Dispatch`, or this visit
    // does not compile.
    return std::visit(Dispatch {*this}, query.value);
}

} // namespace backend
