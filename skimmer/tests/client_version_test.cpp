/*
 * Tests how a client obtains each client profile's version. Sources are a cache entry younger than
 * a day, the service-worker script, a fallback page, and the built-in version when lookups fail.
 * The tests also cover the hour-long block after a failure, the time budget that bounds a caller's
 * wait, and lookups shared between clients. Each test sets a route on the fixture's stub, then
 * reads back requests, log lines and the written cache document.
 */
#include "client_fixture.hpp"

#include <condition_variable>
#include <memory>
#include <thread>

namespace skimmer::tests {
namespace {

using client::ClientType;

// A cache document whose desktop entry was updated `age` before the test's start.
std::string document_updated(std::chrono::hours age, std::string_view version)
{
    // The entry's last_update lies age before test_start(), which the fake clock reports as now;
    // deobf is present with null data.
    return R"({"clients":{"desktop":{"last_update":")" + util::format_date_time(test_start() - age)
        + R"(","data":{"version":")" + std::string(version) + R"("}}},"deobf":{"data":null}})";
}

using ClientVersions = ClientTest;

TEST_F(ClientVersions, ADayDecidesWhetherTheCachedVersionIsUsed)
{
    // At 23 hours the cached version is served without any request; at 25 hours the entry is older
    // than a day, and one lookup fetches the stub's version.
    for (const auto& [age, looked_up] : {std::pair {23h, false}, std::pair {25h, true}}) {
        SCOPED_TRACE(age.count());
        // A fresh stub for each age, so each iteration's request count starts at zero.
        ServiceStub stub;
        auto settings = this->settings();
        settings.origins = stub.origins();
        settings.cache_document = document_updated(age, "2.20240101.00.00");
        const auto client = make_client(settings);
        const std::string version = run(client.get_client_version(ClientType::Desktop));
        EXPECT_EQ(version, looked_up ? std::string(kServiceVersion) : "2.20240101.00.00");
        EXPECT_EQ(stub.server().request_count(), looked_up ? 1U : 0U);
    }
}

TEST_F(ClientVersions, FallbackPageServesWhenTheScriptLacksTheVersion)
{
    // The script answers without a version, so the client must turn to the search results page,
    // whose embedded config carries one.
    stub_.route([](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target == "/www/sw.js") {
            return Reply {200, {}, "self.addEventListener('fetch', f);"};
        }
        if (request.target == "/www/results?search_query=") {
            return Reply {
                200, {}, R"(<script>ytcfg.set({"INNERTUBE_CLIENT_VERSION":"2.20250202.02.00"})</script>)"};
        }
        return std::nullopt;
    });
    const auto client = make_client();
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), "2.20250202.02.00");
    const auto script = stub_.server().requests_to("/www/sw.js").at(0);
    // The script request carries exactly one cookie, the SOCS value, and sends the desktop origin
    // as referer.
    EXPECT_EQ(script.values("cookie"), (std::vector<std::string> {"SOCS=CAISAiAD"}));
    EXPECT_EQ(script.values("referer").at(0), stub_.origins().desktop);
    EXPECT_EQ(cache_document()["clients"]["desktop"]["data"]["version"], "2.20250202.02.00");
    // The fake clock has not been advanced, so last_update is exactly the start instant.
    EXPECT_EQ(cache_document()["clients"]["desktop"]["last_update"], util::format_date_time(test_start()));
}

TEST_F(ClientVersions, TvFetchesOnlyItsPageWithTheTvAgent)
{
    stub_.route([](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target == "/www/tv") {
            return Reply {200, {}, R"({"clientVersion":"7.20250303.03.00"})"};
        }
        return std::nullopt;
    });
    const auto client = make_client();
    EXPECT_EQ(run(client.get_client_version(ClientType::Tv)), "7.20250303.03.00");
    const auto sent = stub_.server().requests();
    // Exactly one request was sent: the TV profile touches neither the script nor the fallback
    // page.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].target, "/www/tv");
    EXPECT_EQ(sent[0].values("user-agent"), (std::vector<std::string> {std::string(client::kTvUserAgent)}));
}

TEST_F(ClientVersions, FailedLookupBlocksLookupsForAnHour)
{
    stub_.route([](const RecordedRequest&) -> std::optional<Reply> { return Reply {500, {}, ""}; });
    auto settings = this->settings();
    settings.retry_count = 0;
    const auto client = make_client(settings);
    // The built-in desktop version is returned. The cache records retry_at one hour after the
    // failure, the library version that failed, and null data.
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), "2.20241216.05.00");
    const auto entry = cache_document()["clients"]["desktop"];
    EXPECT_EQ(entry["retry_at"], util::format_date_time(test_start() + 1h));
    EXPECT_EQ(entry["failed_version"], "0.11.4");
    EXPECT_TRUE(entry["data"].is_null());

    EXPECT_EQ(log_.at(spdlog::level::warn),
        (std::vector<std::string> {"client_version{client=Desktop}: http status 500, falling back to "
                                   "hardcoded Desktop client version"}));

    // Blocked for the hour: no request, the built-in version, and no further
    // warning however many queries ask.
    const std::size_t sent = stub_.server().request_count();
    // 30 minutes is within the hour, so all five calls are answered without a request, and the
    // block logs only at debug level.
    clock_->advance(30min);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), "2.20241216.05.00");
    }
    EXPECT_EQ(stub_.server().request_count(), sent);
    EXPECT_EQ(log_.at(spdlog::level::warn).size(), 1U);
    EXPECT_EQ(log_.at(spdlog::level::debug).back(), "falling back to hardcoded Desktop client version");

    // Once the hour is over, the next lookup goes out again, and its failure is
    // worth a warning again.
    clock_->advance(31min);
    // 30 plus 31 minutes puts the clock 61 minutes past the failure and beyond retry_at, so this
    // call sends a request again; its result is not checked.
    static_cast<void>(run(client.get_client_version(ClientType::Desktop)));
    EXPECT_GT(stub_.server().request_count(), sent);
    EXPECT_EQ(log_.at(spdlog::level::warn).size(), 2U);
}

// Holds the requests that wait on it until it opens.
class Gate {
public:
    // Blocks the calling server thread until open(); the predicate also covers spurious wake-ups
    // and an open() that happened first.
    void wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // Notifies after releasing the lock, and notify_all wakes every stalled request, not only
        // one.
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false; // guarded by mutex_
};

TEST_F(ClientVersions, AStalledLookupGivesWayToItsBudgetAndServesLaterQueries)
{
    // The shared_ptr is declared before open_at_end, so the gate still exists when open_at_end
    // opens it on scope exit, which comes before the fixture's stub and server are destroyed.
    auto gate = std::make_shared<Gate>();
    // Opened when the test ends at the latest, so that no server thread is left waiting.
    const std::unique_ptr<Gate, void (*)(Gate*)> open_at_end(gate.get(), [](Gate* g) { g->open(); });
    stub_.route([gate](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target == "/www/sw.js") {
            gate->wait();
        }
        return std::nullopt;
    });
    auto settings = this->settings();
    settings.version_lookup_budget = 300ms;
    const auto client = make_client(settings);

    // While the script stalls, the first caller waits out the budget and the
    // callers after it do not wait at all: none of them may queue behind the lookup.
    for (int i = 0; i < 4; ++i) {
        // Each call is allowed 10 seconds; only the first should spend its 300 ms budget, and all
        // four return the built-in version.
        auto version = asio::co_spawn(
            runtime_.executor(), client.get_client_version(ClientType::Desktop), asio::use_future);
        ASSERT_EQ(version.wait_for(10s), std::future_status::ready)
            << "call " << i << " waited for the stalled lookup";
        EXPECT_EQ(version.get(), "2.20241216.05.00");
    }
    // One warning for the stalled lookup, and none for the three calls after it.
    EXPECT_EQ(log_.at(spdlog::level::warn),
        (std::vector<std::string> {
            "the client version lookup takes too long, falling back to hardcoded Desktop client version"}));

    // The lookup finishes in the background and serves the next query.
    gate->open();
    // Polls the client's version table for up to 10 seconds until the background lookup has stored
    // data, instead of sleeping a fixed time.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (
        !client.client_versions().at(ClientType::Desktop).data && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), kServiceVersion);
    // The later answer came from the first lookup; no second script request was made.
    EXPECT_EQ(stub_.server().requests_to("/www/sw.js").size(), 1U);
}

TEST_F(ClientVersions, BlockedLookupsUseTheLastVersionLearned)
{
    stub_.route([](const RecordedRequest&) -> std::optional<Reply> { return Reply {500, {}, ""}; });
    auto settings = this->settings();
    settings.retry_count = 0;
    // A 25-hour-old entry is stale, so a lookup is tried. When it fails, the cached version is
    // served instead of the built-in one, both right away and during the block.
    settings.cache_document = document_updated(25h, "2.20240101.00.00");
    const auto client = make_client(settings);
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), "2.20240101.00.00");
    clock_->advance(30min);
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), "2.20240101.00.00");
}

TEST_F(ClientVersions, ABlockOfAnotherLibraryVersionDoesNotHold)
{
    auto settings = this->settings();
    // By time the block is still in force, but it was recorded by another library version, so it
    // is ignored and one request goes out.
    settings.cache_document = R"({"clients":{"desktop":{"retry_at":")"
        + util::format_date_time(test_start() + 1h)
        + R"(","failed_version":"0.10.0","data":null}},"deobf":{"data":null}})";
    const auto client = make_client(settings);
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), kServiceVersion);
    EXPECT_EQ(stub_.server().request_count(), 1U);
}

TEST_F(ClientVersions, ConcurrentLookupsOfOneProfileSendOneRequest)
{
    stub_.route([](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target == "/www/sw.js") {
            return Reply {200, {}, R"({"clientVersion":"2.20250404.04.00"})", 300ms};
        }
        return std::nullopt;
    });
    const auto client = make_client();
    // Both calls are spawned before either is awaited, and a single script request serves both.
    auto first = asio::co_spawn(
        runtime_.executor(), client.get_client_version(ClientType::Desktop), asio::use_future);
    auto second = asio::co_spawn(
        runtime_.executor(), client.get_client_version(ClientType::Desktop), asio::use_future);
    ASSERT_EQ(first.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(second.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(first.get(), "2.20250404.04.00");
    EXPECT_EQ(second.get(), "2.20250404.04.00");
    EXPECT_EQ(stub_.server().requests_to("/www/sw.js").size(), 1U);
}

TEST_F(ClientVersions, ClientsOfOneShareLookEachVersionUpOnce)
{
    stub_.route([](const RecordedRequest& request) -> std::optional<Reply> {
        if (request.target == "/www/sw.js") {
            return Reply {200, {}, R"({"clientVersion":"2.20250505.05.00"})", 300ms};
        }
        if (request.target == "/m/sw.js") {
            return Reply {500, {}, ""};
        }
        return std::nullopt;
    });
    auto settings = this->settings();
    settings.retry_count = 0;
    // Every client made from these settings gets this share.
    settings.versions = client::new_client_version_share();
    const auto first = make_client(settings);
    const auto second = make_client(settings);

    // Asked at once by both clients: one lookup serves both.
    auto one = asio::co_spawn(
        runtime_.executor(), first.get_client_version(ClientType::Desktop), asio::use_future);
    auto two = asio::co_spawn(
        runtime_.executor(), second.get_client_version(ClientType::Desktop), asio::use_future);
    ASSERT_EQ(one.wait_for(30s), std::future_status::ready);
    ASSERT_EQ(two.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(one.get(), "2.20250505.05.00");
    EXPECT_EQ(two.get(), "2.20250505.05.00");
    // A third client built later finds the version learned.
    const auto third = make_client(settings);
    EXPECT_EQ(run(third.get_client_version(ClientType::Desktop)), "2.20250505.05.00");
    EXPECT_EQ(stub_.server().requests_to("/www/sw.js").size(), 1U);

    // A failed lookup blocks the other clients too, with one warning between them.
    EXPECT_EQ(run(first.get_client_version(ClientType::Mobile)), "2.20241217.07.00");
    EXPECT_EQ(run(second.get_client_version(ClientType::Mobile)), "2.20241217.07.00");
    EXPECT_EQ(stub_.server().requests_to("/m/sw.js").size(), 1U);
    EXPECT_EQ(log_.at(spdlog::level::warn).size(), 1U);

    // A client without the share looks up on its own.
    auto alone = this->settings();
    EXPECT_EQ(run(make_client(alone).get_client_version(ClientType::Desktop)), "2.20250505.05.00");
    EXPECT_EQ(stub_.server().requests_to("/www/sw.js").size(), 2U);
}

TEST_F(ClientVersions, ALookupEndedWithItsRuntimeLeavesTheSharedEntryFree)
{
    auto gate = std::make_shared<Gate>();
    const std::unique_ptr<Gate, void (*)(Gate*)> open_at_end(gate.get(), [](Gate* g) { g->open(); });
    std::atomic<int> scripts {0};
    stub_.route([gate, &scripts](const RecordedRequest& request) -> std::optional<Reply> {
        // Only the first script request stalls; any later lookup gets through.
        if (request.target == "/www/sw.js" && ++scripts == 1) {
            gate->wait();
        }
        return std::nullopt;
    });
    auto settings = this->settings();
    settings.versions = client::new_client_version_share();
    // A 200 ms budget lets the first call return the built-in version while its lookup is still
    // stalled.
    settings.version_lookup_budget = 200ms;
    {
        // The first client starts the lookup on a runtime of its own, which ends mid-lookup.
        orvo::net::async::Runtime own(1);
        // This client's runtime is destroyed at the end of the block while its lookup is still
        // waiting on the gate.
        const auto gone = *client::Skimmer::create(own.executor(), settings);
        auto version
            = asio::co_spawn(own.executor(), gone.get_client_version(ClientType::Desktop), asio::use_future);
        ASSERT_EQ(version.wait_for(10s), std::future_status::ready);
        EXPECT_EQ(version.get(), "2.20241216.05.00");
    }
    // The next client of the share looks the version up again instead of taking the
    // abandoned lookup for one still running.
    const auto next = make_client(settings);
    EXPECT_EQ(run(next.get_client_version(ClientType::Desktop)), kServiceVersion);
    // A count of 2 shows a second script request, made while the first was still held by the
    // closed gate.
    EXPECT_EQ(scripts.load(), 2);
}

TEST_F(ClientVersions, WithoutStorageNothingIsWrittenOrLogged)
{
    auto settings = this->settings();
    // With no storage, the lookup and store_cache run with an unserialisable cookie set, and
    // neither an error nor a warning may be logged.
    settings.cache_storage = nullptr;
    const auto client = make_client(settings);
    // A cookie that cannot be written as JSON: a client that serialised its
    // cache without a storage to write it to would log the failure.
    client.set_auth_cookie(client::AuthCookie {"SID=\xff"});
    EXPECT_EQ(run(client.get_client_version(ClientType::Desktop)), kServiceVersion);
    client.store_cache();
    EXPECT_TRUE(log_.at(spdlog::level::err).empty());
    EXPECT_TRUE(log_.at(spdlog::level::warn).empty());
}

} // namespace
} // namespace skimmer::tests

namespace skimmer::tests {
namespace {

TEST_F(ClientVersions, ACacheThatIsNotJsonIsLoggedAndNotWritten)
{
    const auto client = make_client();
    client.set_auth_cookie(client::AuthCookie {"SID=ok"});
    // A valid cookie first, so the storage holds a document to compare against.
    const auto before = storage_->text();
    ASSERT_TRUE(before);
    // The 0xFF byte is not valid UTF-8, so serialising the cache fails; the stored text must stay
    // as it was, and exactly one error is logged.
    client.set_auth_cookie(client::AuthCookie {"SID=\xff"});
    EXPECT_EQ(storage_->text(), before);
    const auto errors = log_.at(spdlog::level::err);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].starts_with("Could not serialize cache. Error: ")) << errors[0];
}

} // namespace
} // namespace skimmer::tests
