#pragma once

#include "app/shared_player.hpp"
#include "fetch/fetch_handle.hpp"
#include "history_store/owner_history_store.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// What a LumeApp is built from. The defaults are the program's; tests replace the parts
// that would touch the user's files, the network or the sound card.
struct LumeAppOptions {
    // The owner of the local watch history; empty means this user's owner identity.
    std::string owner;
    // What the user is told about how the owner identity was found (a damaged or missing
    // owner-id file); set with the owner identity when `owner` is empty.
    std::optional<std::string> owner_notice;
    // Opens the owner's history store; by default the store in the user's data folder.
    std::function<history_store::OwnerHistoryStore(std::string_view owner)> open_history;
    // Starts a fetch worker on the first request; by default the program's worker.
    std::function<api::FetchHandle()> start_fetch_worker;
    // How long after the user's ask a page that waits for a request shows its failure, even
    // when the worker never answers; the program's worker gives up at the same time.
    std::chrono::milliseconds request_deadline = api::kRequestDeadline;
    PlayerEngine engine = PlayerEngine::Real;
    // Starts device sync for a device name; by default from the desktop secret broker, with the
    // Grayjay transport and the peer store in the user's state folder.
    std::function<device_sync::DeviceSyncHandle(std::string_view device_name)> start_device_sync;
    // At exit, how long writes that fail are retried before recovery copies are written.
    std::chrono::milliseconds exit_save_budget {8000};
    // Folders tried in order for those copies; empty means the data folder, the home folder
    // and the system's temporary folders.
    std::vector<std::filesystem::path> recovery_folders;
    // Where the details of videos fetched for the queue or the history are kept between runs
    // (`VideoDetailsFile`); none: they are not kept. The program keeps them in the user's
    // cache folder.
    std::optional<std::filesystem::path> video_details_file;
};

} // namespace app
