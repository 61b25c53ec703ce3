/*
 * Drives ImageStore against a local cpp-httplib server that serves fixed bodies by path, counts
 * each request per path and holds /slow.png until the fixture releases it. A get for an address
 * not yet loaded returns null and starts a background load. Tests then wait with block_until_idle
 * and read either the cached picture or the remembered failure. The hit counts tell a cached or
 * remembered answer apart from a new fetch.
 */
#include "orvo/media/image_fetcher.hpp"
#include "orvo/media/image_store.hpp"
#include "test_images.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using orvo::media::ImageErrorKind;
using orvo::media::ImageStore;
using orvo::media::ImageStoreOptions;
using namespace orvo::media::test;

// Pictures served from a cpp-httplib server on a free loopback port; it counts
// the requests for each path.
class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bodies cover each decodable format plus a JPEG that stops after its first header
        // bytes. There is also a picture 20000 pixels wide for the size cap, a page that is no
        // image, and three 16x16 pictures of 1024 decoded bytes each for the cache test.
        serve("/thumb.jpg", encode_jpeg(solid_picture(64, 36, 200, 30, 30)));
        serve("/avatar.png", encode_png(solid_picture(8, 8, 0, 0, 255, 128)));
        serve("/banner.webp", encode_webp_lossless(solid_picture(40, 10, 0, 255, 0)));
        serve("/corrupt.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01});
        serve("/huge.png", encode_png(solid_picture(20000, 1, 0, 0, 0)));
        serve("/page.html", {'<', 'h', 't', 'm', 'l', '>'});
        for (int index = 0; index < 3; ++index) {
            serve("/small" + std::to_string(index) + ".png", encode_png(solid_picture(16, 16, 1, 2, 3)));
        }
        // bodies_ is filled before the server starts and only read after. hits_ and release_
        // change only under mutex_, and the wait on /slow.png gives up the lock while it waits, so
        // other requests are still counted.
        server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            ++hits_[request.path];
            if (request.path == "/slow.png") {
                released_.wait_for(lock, 60s, [this] { return release_; });
            }
            const auto body = bodies_.find(request.path);
            if (body == bodies_.end()) {
                response.status = 404;
                response.set_content("missing", "text/plain");
                return;
            }
            response.set_content(body->second, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        // One request a connection, so that stopping never waits out an idle
        // keep-alive connection.
        server_.set_keep_alive_max_count(1);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs.
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_TRUE(server_.is_running());
        auto fetcher = orvo::media::standard_image_fetcher("lume-test");
        ASSERT_TRUE(fetcher);
        fetcher_ = std::move(*fetcher);
    }

    void TearDown() override
    {
        {
            std::lock_guard lock(mutex_);
            // Releasing before stop() lets a handler held on /slow.png finish, so stop() and
            // join() do not wait out its 60-second limit.
            release_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }

    void serve(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        bodies_[path] = std::string(bytes.begin(), bytes.end());
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    int hits(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }

    // Asks for `path` until the store has settled and gives its last answer.
    std::shared_ptr<const orvo::media::Image> load(ImageStore& store, const std::string& address)
    {
        if (auto image = store.get(address)) {
            return image;
        }
        EXPECT_TRUE(store.block_until_idle(5s));
        return store.get(address);
    }

    orvo::media::ImageFetcher fetcher_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::map<std::string, std::string> bodies_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false; // guarded by mutex_
    std::map<std::string, int> hits_; // guarded by mutex_
};

TEST_F(ImageStoreTest, Get_DecodesEachFormatAndCachesIt)
{
    ImageStore store(fetcher_);
    const struct {
        const char* path;
        int width, height;
    } cases[] = {{"/thumb.jpg", 64, 36}, {"/avatar.png", 8, 8}, {"/banner.webp", 40, 10}};
    for (const auto& c : cases) {
        // Each first get returns null at once and starts a load, so all three load together and
        // pending counts them until block_until_idle returns.
        EXPECT_EQ(store.get(url(c.path)), nullptr) << c.path << " answered before loading";
    }
    EXPECT_GT(store.pending(), 0u);
    ASSERT_TRUE(store.block_until_idle(5s));
    EXPECT_EQ(store.pending(), 0u);
    for (const auto& c : cases) {
        const auto image = store.get(url(c.path));
        ASSERT_NE(image, nullptr) << c.path << ": "
                                  << store.failure(url(c.path)).value_or(orvo::media::ImageError {}).message;
        EXPECT_EQ(image->width, c.width) << c.path;
        EXPECT_EQ(image->height, c.height) << c.path;
        EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(c.width * c.height * 4)) << c.path;
        // Getting the same shared_ptr back, with a single hit, shows the second get was answered
        // from the cache.
        EXPECT_EQ(store.get(url(c.path)), image) << c.path << " is not cached";
        EXPECT_EQ(hits(c.path), 1) << c.path;
    }
    // Premultiplied: blue at alpha 128 keeps 128 in its blue byte.
    const auto avatar = store.get(url("/avatar.png"));
    EXPECT_EQ(avatar->pixels[0], 128);
    EXPECT_EQ(avatar->pixels[3], 128);
}

TEST_F(ImageStoreTest, FailedLoads_AreRememberedWithTheirReason)
{
    ImageStore store(fetcher_);
    const struct {
        std::string address;
        ImageErrorKind expected;
        bool reaches_server;
    } cases[] = {
        {url("/missing.jpg"), ImageErrorKind::Fetch, true},
        {url("/corrupt.jpg"), ImageErrorKind::Corrupt, true},
        {url("/huge.png"), ImageErrorKind::TooLarge, true},
        {url("/page.html"), ImageErrorKind::UnsupportedFormat, true},
        {"file:///etc/passwd", ImageErrorKind::Fetch, false},
        {"ftp://127.0.0.1/thumb.jpg", ImageErrorKind::Fetch, false},
        {"javascript:alert(1)", ImageErrorKind::Fetch, false},
        {"", ImageErrorKind::Fetch, false},
    };
    // A 404 fails as Fetch, the cut JPEG as Corrupt, the 20000-wide PNG as TooLarge and the HTML
    // as UnsupportedFormat. The non-http addresses and the empty one fail as Fetch.
    for (const auto& c : cases) {
        EXPECT_EQ(load(store, c.address), nullptr) << c.address;
        const auto failure = store.failure(c.address);
        ASSERT_TRUE(failure) << c.address;
        EXPECT_EQ(failure->kind, c.expected) << c.address << ": " << failure->message;
    }
    // Asking again within the failure memory starts no new load.
    for (const auto& c : cases) {
        EXPECT_EQ(store.get(c.address), nullptr);
    }
    EXPECT_EQ(store.pending(), 0u);
    // One hit each shows that the repeated gets were answered from the failure memory rather than
    // fetched again.
    EXPECT_EQ(hits("/missing.jpg"), 1);
    EXPECT_EQ(hits("/corrupt.jpg"), 1);
}

TEST_F(ImageStoreTest, FailureMemory_WhenOverTheURLLoadsAgain)
{
    // Each ask waits for its load to end before the next: with no failure memory, the
    // helper's second look after a failure would itself start a load and make the count racy.
    ImageStore store(fetcher_, ImageStoreOptions {.failure_memory = 0ms});
    // With a failure memory of 0 ms, a failure is forgotten at once, so the second get fetches
    // again and the count reaches two.
    for (int ask = 0; ask < 2; ++ask) {
        EXPECT_EQ(store.get(url("/missing.jpg")), nullptr);
        ASSERT_TRUE(store.block_until_idle(5s));
    }
    EXPECT_EQ(hits("/missing.jpg"), 2);
}

TEST_F(ImageStoreTest, MisbehavingFetchers_GiveFailedLoads)
{
    // The standard fetcher stops at its own cap; a fetcher without one still
    // meets the store's.
    const struct {
        const char* name;
        orvo::media::ImageFetcher fetcher;
        ImageErrorKind expected;
    } cases[] = {
        {"oversized body",
            [](const std::string&) { return std::optional(std::vector<std::uint8_t>(5000, 0xFF)); },
            ImageErrorKind::TooLarge},
        {"throws",
            [](const std::string&) -> std::optional<std::vector<std::uint8_t>> {
                throw std::runtime_error("boom");
            },
            ImageErrorKind::Fetch},
        {"empty body", [](const std::string&) { return std::optional(std::vector<std::uint8_t>()); },
            ImageErrorKind::UnsupportedFormat},
    };
    // The 5000-byte body is over max_body_bytes of 4096 and fails as TooLarge, not
    // UnsupportedFormat, so the size check comes first. An exception thrown by the fetcher becomes
    // a Fetch failure. Each case has its own store, so no failure remembered from an earlier
    // fetcher answers for the same address.
    for (const auto& c : cases) {
        ImageStore store(c.fetcher, ImageStoreOptions {.max_body_bytes = 4096});
        EXPECT_EQ(load(store, url("/thumb.jpg")), nullptr) << c.name;
        const auto failure = store.failure(url("/thumb.jpg"));
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->kind, c.expected) << c.name << ": " << failure->message;
    }
}

TEST_F(ImageStoreTest, Cache_DropsTheLeastRecentlyAskedFor)
{
    // Each 16x16 picture takes 1024 bytes; two fit.
    ImageStore store(fetcher_, ImageStoreOptions {.cache_bytes = 2048});
    ASSERT_NE(load(store, url("/small0.png")), nullptr);
    ASSERT_NE(load(store, url("/small1.png")), nullptr);
    ASSERT_NE(store.get(url("/small0.png")), nullptr); // now the most recent
    // Loading small2 brings the total to 3072 bytes, over the 2048-byte budget, so small1, the
    // least recently asked for, is dropped.
    ASSERT_NE(load(store, url("/small2.png")), nullptr);

    EXPECT_NE(store.get(url("/small0.png")), nullptr);
    EXPECT_NE(store.get(url("/small2.png")), nullptr);
    // This get misses the cache and starts a second load of small1; the idle wait lets it finish
    // before the hit count is read.
    EXPECT_EQ(store.get(url("/small1.png")), nullptr) << "the oldest picture stayed";
    ASSERT_TRUE(store.block_until_idle(5s));
    EXPECT_EQ(hits("/small1.png"), 2);
}

TEST_F(ImageStoreTest, RepeatedGets_WhileLoading_FetchOnce)
{
    ImageStore store(fetcher_);
    for (int round = 0; round < 20; ++round) {
        // All twenty gets arrive while the first request is held at the server, so they join that
        // one load instead of starting others.
        EXPECT_EQ(store.get(url("/slow.png")), nullptr);
    }
    EXPECT_EQ(store.pending(), 1u);
    // The held answer keeps the store busy, so a 20 ms wait must time out.
    EXPECT_FALSE(store.block_until_idle(20ms));
    {
        std::lock_guard lock(mutex_);
        release_ = true;
    }
    released_.notify_all();
    ASSERT_TRUE(store.block_until_idle(5s));
    EXPECT_EQ(hits("/slow.png"), 1);
}

TEST_F(ImageStoreTest, SchemeRelativeUrl_ReachesTheFetcher)
{
    std::atomic<int> calls = 0;
    // The wrapper counts its calls and turns a leading // into http: before passing the address to
    // the standard fetcher.
    auto mapping = [&, fetch = fetcher_](const std::string& address) {
        ++calls;
        return fetch(address.starts_with("//") ? "http:" + address : address);
    };
    ImageStore store(mapping);
    const std::string relative = "//127.0.0.1:" + std::to_string(port_) + "/avatar.png";
    EXPECT_NE(load(store, relative), nullptr);
    // The three-slash address is refused before the wrapper is called, which is why calls stays at
    // 1.
    EXPECT_EQ(load(store, "///etc/passwd"), nullptr);
    EXPECT_EQ(calls.load(), 1);
}

// The threads of this process whose name starts with `prefix`.
std::size_t threads_named(std::string_view prefix)
{
    // Reads each thread's name from /proc/self/task/<id>/comm, so this works on Linux only. The
    // kernel cuts these names to 15 characters, and the prefix is shorter than that.
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with(prefix)) {
            ++count;
        }
    }
    return count;
}

TEST_F(ImageStoreTest, Destroying_WhileALoadRuns_StopsItAndJoinsTheLoaders)
{
    const std::size_t before = threads_named("orvo-images");
    const auto started = std::chrono::steady_clock::now();
    {
        ImageStoreOptions options;
        // The fetcher is given the token of the same options.ending that the store then takes,
        // which ties the request in flight to the store's end.
        auto fetcher = orvo::media::standard_image_fetcher("lume-test", options.ending.get_token());
        ASSERT_TRUE(fetcher);
        ImageStore store(std::move(*fetcher), std::move(options));
        EXPECT_EQ(store.get(url("/slow.png")), nullptr);
        EXPECT_EQ(store.get(url("/thumb.jpg")), nullptr);
        // The slow picture's request is under way before the store goes.
        const auto until = std::chrono::steady_clock::now() + 5s;
        const auto asked = [this] {
            std::lock_guard lock(mutex_);
            return hits_["/slow.png"] > 0;
        };
        // Waiting up to 5 s for the server to count the slow request makes sure the store is
        // destroyed during a fetch rather than before one starts.
        while (!asked() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(2ms);
        }
    }
    // The slow answer is held for a minute: the store's end stopped its fetch rather than
    // waiting for it (the bound leaves room for libcurl's once-a-second look at the stop).
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(threads_named("orvo-images"), before) << "a loader outlived its store";
}

TEST_F(ImageStoreTest, StandardFetcher_GivesBodiesOfSuccessfulAnswersOnly)
{
    const auto body = fetcher_(url("/thumb.jpg"));
    ASSERT_TRUE(body);
    EXPECT_EQ(std::string(body->begin(), body->end()), bodies_["/thumb.jpg"]);
    // A 404 answer and a refused connection both give no body at all, not an error body.
    EXPECT_FALSE(fetcher_(url("/missing.jpg")));
    EXPECT_FALSE(fetcher_("http://127.0.0.1:1/nothing-listens"));
}

} // namespace
