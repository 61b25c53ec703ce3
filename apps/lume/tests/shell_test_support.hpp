#pragma once

// The whole application without a window, a media engine, the user's files or a fetch
// worker: for tests of the shell and of screens inside it.

#include "app/lume_app.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/runtime/channel/channel.hpp"
#include "sample/catalogue.hpp"

#include <fmt/format.h>

#include <memory>
#include <optional>

namespace shell_test {

// The far ends of the fetch channels: requests stay queued here, nothing is answered and
// nothing reaches the network.
struct HeldWorker {
    std::optional<orvo::channel::Receiver<api::FetchRequest>> requests;
    std::optional<orvo::channel::Sender<api::FetchReply>> replies;
};

inline app::LumeAppOptions quiet_options(const std::shared_ptr<HeldWorker>& worker)
{
    app::LumeAppOptions options;
    options.owner = "tester";
    options.open_history = [](std::string_view) { return history_store::OwnerHistoryStore::in_memory(); };
    options.engine = app::PlayerEngine::None;
    options.start_fetch_worker = [worker] {
        auto [request_sender, request_receiver] = orvo::channel::bounded<api::FetchRequest>(32);
        auto [reply_sender, reply_receiver] = orvo::channel::bounded<api::FetchReply>(128);
        worker->requests.emplace(std::move(request_receiver));
        worker->replies.emplace(std::move(reply_sender));
        return api::FetchHandle {std::move(request_sender), std::move(reply_receiver)};
    };
    return options;
}

// The sample catalogue with its videos repeated under new ids until there are `count`.
inline model::Library long_catalogue(std::size_t count)
{
    model::Library library = sample::catalogue();
    const std::size_t original = library.videos.size();
    for (std::size_t k = 1; library.videos.size() < count; ++k) {
        model::Video copy = library.videos[(k - 1) % original];
        copy.id = fmt::format("{}_{}", copy.id, k);
        copy.seed = copy.id;
        library.videos.push_back(std::move(copy));
    }
    return library;
}

} // namespace shell_test
