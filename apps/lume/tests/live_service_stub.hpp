#pragma once

#include "orvo/net/testing/loopback_server.hpp"
#include "skimmer/client/settings.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace lume_test {

// Holds the requests that wait on it until it opens: a stand-in that stalls.
// Open it before the server goes, so that no connection thread is left waiting.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

    void open()
    {
        {
            const std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false; // guarded by mutex_
};

// A stand-in for the video service on loopback, answering API requests from
// the hand-written answers in tests/data/live. The origins are paths of one
// server ("/www", "/music", "/m", "/api"), or the server's origin alone; the music
// start page hands out visitor data and the service-worker script a client version.
class LiveServiceStub {
public:
    using Reply = orvo::net::testing::Reply;
    using Request = orvo::net::testing::RecordedRequest;
    // Answers an API request (endpoint, parsed body); none leaves it to the stub.
    using Route = std::function<std::optional<Reply>(std::string_view, const nlohmann::json&)>;

    LiveServiceStub()
        : server_([this](const Request& request) { return answer(request); })
    { }

    void route(Route route)
    {
        const std::lock_guard lock(mutex_);
        route_ = std::move(route);
    }

    // Answers any request before the stub does (the start page and the version
    // pages included); none leaves it to the stub.
    using PageRoute = std::function<std::optional<Reply>(const Request&)>;
    void route_pages(PageRoute route)
    {
        const std::lock_guard lock(mutex_);
        page_route_ = std::move(route);
    }

    [[nodiscard]] skimmer::client::ClientSettings settings() const
    {
        skimmer::client::ClientSettings settings;
        const std::string base = server_.origin();
        settings.origins = {base + "/www", base + "/music", base + "/m", base + "/api"};
        settings.retry_count = 0;
        settings.request_timeout = std::chrono::seconds(20);
        return settings;
    }

    // Every request whose target starts with `prefix`, API requests included.
    [[nodiscard]] std::vector<Request> requests_to(std::string_view prefix) const
    {
        return server_.requests_to(prefix);
    }

    // The server's own origin, "http://127.0.0.1:PORT".
    [[nodiscard]] std::string origin() const { return server_.origin(); }

    [[nodiscard]] std::vector<Request> api_requests() const
    {
        std::vector<Request> found;
        for (auto& request : server_.requests()) {
            if (request.target.find("/youtubei/v1/") != std::string::npos) {
                found.push_back(std::move(request));
            }
        }
        return found;
    }

    [[nodiscard]] static std::string fixture(std::string_view name)
    {
        std::ifstream in(std::filesystem::path(LUME_TEST_DATA_DIR) / "live" / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A comment page of `count` comments, numbered from 1.
    [[nodiscard]] static std::string comment_page(int count)
    {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 1; i <= count; ++i) {
            items.push_back({{"commentThreadRenderer",
                {{"comment",
                     {{"commentRenderer",
                         {{"authorText",
                              {{"simpleText",
                                  i == 1 ? "quiet river studio" : "@viewer" + std::to_string(i)}}},
                             {"authorThumbnail", {{"thumbnails", nlohmann::json::array()}}},
                             {"contentText", {{"runs", {{{"text", "comment " + std::to_string(i)}}}}}},
                             {"publishedTimeText", {{"simpleText", "3 days ago"}}},
                             {"commentId", "c" + std::to_string(i)}, {"authorIsChannelOwner", false},
                             {"voteCount", {{"simpleText", "1.2K"}}}, {"replyCount", 4},
                             {"actionButtons",
                                 {{"commentActionButtonsRenderer", nlohmann::json::object()}}}}}}},
                    {"renderingPriority",
                        i == 1 ? "RENDERING_PRIORITY_PINNED_COMMENT" : "RENDERING_PRIORITY_UNKNOWN"}}}});
        }
        nlohmann::json page = {{"responseContext", nlohmann::json::object()},
            {"onResponseReceivedEndpoints",
                {{{"reloadContinuationItemsCommand", {{"continuationItems", items}}}}}}};
        return page.dump();
    }

private:
    Reply answer(const Request& request)
    {
        PageRoute page_route;
        {
            const std::lock_guard lock(mutex_);
            page_route = page_route_;
        }
        if (page_route) {
            if (auto reply = page_route(request)) {
                return *reply;
            }
        }
        // The music start page: "/music" in the stub's own layout, "/" when one origin
        // stands for every address of the service.
        if (request.method == "GET" && (request.target == "/music" || request.target == "/")) {
            const int n = ++visitors_;
            return {200,
                {{"Set-Cookie", "__Secure-YEC=CgtWaXNpdG9y" + std::to_string(n) + "; path=/; Secure"}},
                "<html>"};
        }
        if (request.target.ends_with("/sw.js")) {
            return {200, {}, R"(var c={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)"};
        }
        const auto api = request.target.find("/youtubei/v1/");
        if (api == std::string::npos) {
            return {404, {}, "not here"};
        }
        std::string endpoint = request.target.substr(api + 13);
        endpoint = endpoint.substr(0, endpoint.find('?'));
        const auto body = nlohmann::json::parse(request.body, nullptr, false);
        Route route;
        {
            const std::lock_guard lock(mutex_);
            route = route_;
        }
        if (route) {
            if (auto reply = route(endpoint, body)) {
                return *reply;
            }
        }
        return {404, {}, R"({"error":{"code":404,"message":"no such thing"}})"};
    }

    std::mutex mutex_;
    Route route_; // guarded by mutex_
    PageRoute page_route_; // guarded by mutex_
    std::atomic<int> visitors_ {0};
    orvo::net::testing::LoopbackServer server_;
};

} // namespace lume_test
