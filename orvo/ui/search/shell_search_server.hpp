#pragma once

#include "orvo/ui/search/search_provider.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvo_ui::search {

namespace detail {
struct ShellSearchShared;
}

// What the application does for the desktop's search; called on the UI thread.
struct ShellSearchHandlers {
    // The results for the terms (joined by spaces), best first.
    std::function<std::vector<SearchResult>(std::string_view terms)> search;
    // Opens the result with this action address.
    std::function<void(std::string_view action_address)> activate;
    // Shows the application for a search the user wants to go on with there.
    std::function<void(std::string_view terms)> launch;
};

// The application's search in the desktop shell's search: the session-bus interface
// org.gnome.Shell.SearchProvider2, under the name "{application id}.SearchProvider" at
// "/{application id with dots as slashes}/SearchProvider". Result ids are the results'
// action addresses; their metas (name and description) are the titles and subtitles of
// the last results handed out.
//
// The bus connection lives on the server's own thread ("orvo-shell-search"), which also
// connects and claims the name, so a slow or missing bus never holds up the caller: it
// logs why once and the server stays idle. Searches, activations and launches wait in a
// queue until `serve` runs them on the UI thread; a search's reply goes out when its
// results come back, so the bus thread never waits for the UI.
class ShellSearchServer {
public:
    // The bus name and object path for an application id ("so.orvo.lume" gives
    // "so.orvo.lume.SearchProvider" and "/so/orvo/lume/SearchProvider"; characters an
    // object path cannot hold become "_").
    [[nodiscard]] static std::string bus_name_for(std::string_view application_id);
    [[nodiscard]] static std::string object_path_for(std::string_view application_id);

    // Starts the bus thread. `wake_ui` is called from that thread when calls wait for
    // `serve`. Answers none only when the thread or its wake-up descriptor cannot be made.
    [[nodiscard]] static std::unique_ptr<ShellSearchServer> start(
        std::string_view application_id, std::function<void()> wake_ui);

    // Ends the bus thread; searches still waiting get no answer.
    ~ShellSearchServer();
    ShellSearchServer(const ShellSearchServer&) = delete;
    ShellSearchServer& operator=(const ShellSearchServer&) = delete;

    // UI thread: carries out the calls that came since the last call, oldest first.
    void serve(const ShellSearchHandlers& handlers);

private:
    explicit ShellSearchServer(std::shared_ptr<detail::ShellSearchShared> shared);

    std::shared_ptr<detail::ShellSearchShared> shared_;
    std::thread thread_;
};

} // namespace orvo_ui::search
