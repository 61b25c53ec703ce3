// Fills a data folder (XDG_DATA_HOME's layout) with a watch history whose videos no feed holds
// and a queue of videos not fetched yet, for looking at the History and Queue pages in the
// real window after a restart:
//
//     export XDG_DATA_HOME=/tmp/seed
//     build/bin/seed_restart_folder "$XDG_DATA_HOME" && build/lume
//
// The history is written for this user's owner, found as the program finds it (so give both
// the same XDG_DATA_HOME). Exits with 1 when a write fails.
#include "actions/dispatch.hpp"
#include "actions/library_file.hpp"
#include "actions/lume_action_operation.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store/owner_identity.hpp"
#include "orvo/actions/dispatch_host_state.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    auto store = history_store::OwnerHistoryStore::open(history_store::owner_identity(), folder);
    orvo::actions::DispatchHostState history_host;
    const std::uint64_t now = 1797400000000;
    const std::pair<const char*, history_store::HistoryVideoDetails> watched[] = {
        {"stored-a", {"Building a pipe organ from scrap wood", "Workshop Notes", "UCworkshop", 1834, ""}},
        {"stored-b", {"Night train across the mountains, full ride", "Slow Travel", "UCslow", 10921, ""}},
        {"stored-c", {"How sourdough starters really work", "Kitchen Lab", "UCkitchen", 742, ""}},
    };
    std::uint64_t at = now;
    bool written = true;
    for (const auto& [id, details] : watched) {
        written = written
            && store.apply(history_host,
                history_store::OwnerHistoryAction::SetEntry {
                    id, at--, true, std::string("seed:") + id, details});
    }
    // Pulled from a device without details.
    written = written
        && store.apply(history_host,
            history_store::OwnerHistoryAction::SetEntry {"from-phone", at--, true, "seed:phone"});
    auto host = actions::open_library_host_in(folder);
    for (const char* id : {"queued-one", "queued-two"}) {
        written = written
            && host.dispatch_operation(actions::lume_action_type,
                actions::LumeActionOperation(actions::LumeAction::AddToQueue {id}),
                actions::encode_action_for_dispatch(
                    actions::application_id, actions::ui_source, actions::LumeAction::AddToQueue {id}));
    }
    written = written && host.flush();
    if (!written) {
        std::fprintf(stderr, "could not fill %s\n", folder.c_str());
        return 1;
    }
    std::printf("filled %s\n", folder.c_str());
    return 0;
}
