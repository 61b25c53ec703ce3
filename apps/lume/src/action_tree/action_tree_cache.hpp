#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/actions/resource.hpp"
#include "sync/sync_status.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace action_tree {

// The action tree (`action_registry`) kept for as long as what it is built from stays the same:
// the library's indexed lists and its history (by their revisions), the other parts of the
// library the tree reads (the settings, the comment likes, the search query and the held
// results), the video of the Watch screen (the tree reads no more of the screen: moving between
// other screens keeps it), and device sync's availability and status. A tree is built when one
// of them changed since the last, and only when asked for. UI thread only, like the library.
class ActionTreeCache {
public:
    using Tree = std::vector<orvo::actions::Resource>;

    // The tree for these inputs: the one kept when none of them changed, else a new one. The
    // tree is never changed once built, so a holder may keep it as long as it likes.
    [[nodiscard]] std::shared_ptr<const Tree> shared_tree(const model::Library& library,
        const model::Screen& screen, bool sync_available, const device_sync::SyncStatus& sync_status);
    // The same, valid until the next call that builds a new one.
    [[nodiscard]] const Tree& tree(const model::Library& library, const model::Screen& screen,
        bool sync_available, const device_sync::SyncStatus& sync_status)
    {
        return *shared_tree(library, screen, sync_available, sync_status);
    }

    // How many trees were built so far.
    [[nodiscard]] std::uint64_t builds() const { return builds_; }

private:
    // What the kept tree was built from.
    struct Inputs {
        std::vector<std::uint64_t> revisions;
        model::Settings settings;
        std::map<std::string, bool> comment_likes;
        std::string search_query;
        std::string results_query;
        std::vector<std::string> result_videos;
        std::vector<std::string> result_playlists;
        std::vector<std::string> result_channels;
        std::optional<std::string> current_video;
        bool sync_available = false;
        device_sync::SyncStatus sync_status;

        [[nodiscard]] bool hold_for(const model::Library& library, const model::Screen& shown, bool available,
            const device_sync::SyncStatus& status) const;
    };

    std::optional<Inputs> built_for_;
    std::shared_ptr<const Tree> tree_;
    std::uint64_t builds_ = 0;
};

} // namespace action_tree
