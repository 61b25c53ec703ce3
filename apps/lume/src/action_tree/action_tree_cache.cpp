/*
 * Decides whether the kept action tree still fits by comparing a snapshot of every input the tree
 * reads, field by field, with the current values. shared_tree checks the snapshot first. On any
 * difference it builds a fresh tree, stores a new snapshot and counts the build. The old tree is
 * replaced, not changed, so shared pointers handed out earlier stay valid.
 */
#include "action_tree/action_tree_cache.hpp"

#include "action_tree/action_tree.hpp"

namespace action_tree {
namespace {

// The revisions of every indexed list of the library the tree reads, in one fixed order.
std::vector<std::uint64_t> list_revisions(const model::Library& library)
{
    // The order must stay fixed, because the snapshot and the check compare these vectors element
    // by element.
    return {library.videos.revision(), library.kept_videos.revision(), library.channels.revision(),
        library.playlists.revision(), library.subscriptions.revision(), library.queue.revision(),
        library.likes.revision(), library.history.revision()};
}

// The video the tree lists as the current one: the Watch screen's.
std::optional<std::string_view> current_video_of(const model::Screen& screen)
{
    // Every non-Watch screen maps to nullopt, so moving between such screens never forces a
    // rebuild.
    if (screen.kind != model::Screen::Kind::Watch)
        return std::nullopt;
    return screen.text;
}

} // namespace

bool ActionTreeCache::Inputs::hold_for(const model::Library& library, const model::Screen& shown,
    bool available, const device_sync::SyncStatus& status) const
{
    return revisions == list_revisions(library) && settings == library.settings
        && comment_likes == library.comment_likes && search_query == library.search_query
        && results_query == library.results_query && result_videos == library.result_videos
        && result_playlists == library.result_playlists && result_channels == library.result_channels
        && current_video == current_video_of(shown) && sync_available == available && sync_status == status;
}

std::shared_ptr<const ActionTreeCache::Tree> ActionTreeCache::shared_tree(const model::Library& library,
    const model::Screen& screen, bool sync_available, const device_sync::SyncStatus& sync_status)
{
    // Rebuilds when nothing is kept yet or any input differs.
    if (tree_ && built_for_ && built_for_->hold_for(library, screen, sync_available, sync_status))
        return tree_;
    tree_ = std::make_shared<const Tree>(action_registry(library, screen, sync_available, sync_status));
    // The view into the screen's text is copied into a string, so the snapshot does not depend on
    // the screen object staying alive.
    built_for_
        = Inputs {list_revisions(library), library.settings, library.comment_likes, library.search_query,
            library.results_query, library.result_videos, library.result_playlists, library.result_channels,
            std::optional<std::string>(current_video_of(screen)), sync_available, sync_status};
    ++builds_;
    return tree_;
}

} // namespace action_tree
