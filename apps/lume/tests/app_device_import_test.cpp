// The whole road of a phone's data into the library: the program's own sync worker, its real
// Grayjay transport and a stand-in phone over TCP on 127.0.0.1, the window's import and its
// history file on disk. The worker hands a pull over in batches and the window answers each;
// nothing here waits for an answer on the worker's behalf.

#include "actions/lume_operation.hpp"
#include "app_test_support.hpp"
#include "grayjay_fake_device.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/owner_history_store.hpp"
#include "history_store_test_support.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "sync/device_memory.hpp"
#include "sync/peer_store.hpp"
#include "sync/transport/grayjay_transport.hpp"
#include "sync_handle/device_sync_handle.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using grayjay_fake::video_id;
using grayjay_fake::watch_url;

class DeviceImport : public grayjay_fake::StandInTest {
protected:
    void TearDown() override
    {
        harness_.reset();
        stop_device();
        StandInTest::TearDown();
    }

    // The stand-in phone, answering every pull from `device_file_` as it is then, and this
    // window's record of it as an approved device.
    void start_device(std::optional<std::int64_t> last_sync_at = std::nullopt)
    {
        device_ = std::make_unique<grayjay_fake::FakeGrayjay>(
            fmt::format("device-state {} 1000", device_file_.string()));
        ASSERT_NE(device_->port(), 0);
        device_sync::PeerRecord phone;
        phone.id = grayjay_fake::key_text(grayjay_fake::device_private_hex);
        phone.name = "Phone";
        phone.descriptor = {phone.id, {"127.0.0.1"}, device_->port()};
        phone.approved_at = 1;
        phone.last_sync_at = last_sync_at;
        ASSERT_TRUE(device_sync::save_peer_store(peer_store_path(), {phone}));
        // Every connection the phone served, printed as it ends: the pulls are those that asked
        // for its state.
        reader_ = std::thread([this] {
            for (;;) {
                auto summary = device_->summary();
                auto const* data = summary.find("data");
                if (data == nullptr)
                    return;
                for (auto const& packet : data->items())
                    if (auto const* sub = packet.find("sub"); sub != nullptr && sub->as_int() == 150)
                        ++pulls_;
            }
        });
    }
    void stop_device()
    {
        if (!device_)
            return;
        std::ofstream(device_file_.string() + ".done") << "";
        if (reader_.joinable())
            reader_.join();
        device_.reset();
    }

    std::filesystem::path peer_store_path() const
    {
        return folder_ / "state" / "orvo-lume" / "grayjay-peers.json";
    }
    std::filesystem::path memory_path() const
    {
        return peer_store_path().parent_path() / std::string(device_sync::device_memory_file_name);
    }
    std::filesystem::path history_file() const
    {
        return history_store::OwnerHistoryStore::history_path(folder_, "user:test");
    }

    // The live window's start: the history file in the folder, and device sync with the
    // program's own worker and transport over the state folder there.
    void open_app()
    {
        auto folder = folder_;
        harness_.emplace(
            1280, 800, std::function<void(app::LumeApp&)> {}, [folder](app::LumeAppOptions& options) {
                options.open_history = [folder](std::string_view owner) {
                    return history_store::OwnerHistoryStore::open(owner, folder);
                };
                options.recovery_folders = {folder / "recovery"};
                options.start_device_sync = [folder](std::string_view name) {
                    device_sync::DeviceSyncSetup setup;
                    setup.secret
                        = [](std::string_view,
                              std::stop_token) -> std::expected<orvo::crypto::SecretBytes, std::string> {
                        const std::vector<std::uint8_t> secret(32, 7);
                        return orvo::crypto::SecretBytes(std::span<const std::uint8_t>(secret));
                    };
                    setup.state_dir = folder / "state";
                    setup.make_transport = [](device_sync::StaticKeypair keys, std::string device_name) {
                        return std::make_unique<device_sync::transport::GrayjayTransport>(std::move(keys),
                            std::move(device_name),
                            device_sync::transport::TransportTimeouts {5s, 5s, 5s, 10s});
                    };
                    return device_sync::DeviceSyncHandle::start(name, std::move(setup));
                };
            });
        app().start_services();
    }

    app::LumeApp& app() { return harness_->app(); }
    const std::string& status_message() { return app().device_sync().status().message; }

    // Frames, as the window runs them, until `done` holds (checked after each frame, with every
    // new status message handed to `seen`) or `limit` passes.
    bool frames_until(const std::function<bool()>& done, std::chrono::seconds limit,
        const std::function<void(const std::string&)>& seen = {})
    {
        std::string last;
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < give_up) {
            harness_->frame();
            if (status_message() != last) {
                last = status_message();
                if (seen)
                    seen(last);
            }
            if (done())
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    // What the history file on disk holds, once the writer has written what it was given.
    history_store::HistoryReading file_reading()
    {
        EXPECT_TRUE(const_cast<history_store::OwnerHistoryStore&>(app().history()).flush());
        std::ifstream file(history_file(), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(file)), {});
        auto doc = orvo::automerge::Document::load(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!doc)
            return {};
        return history_store::read_history_maps(*doc, history_store::owner_history_maps(*doc));
    }
    std::size_t history_records()
    {
        const auto& doc = app().history().document();
        return history_store::read_history_maps(doc, history_store::owner_history_maps(doc)).records.size();
    }

    std::unique_ptr<grayjay_fake::FakeGrayjay> device_;
    std::thread reader_;
    std::atomic<int> pulls_ {0};
    std::optional<app_test::AppHarness> harness_;
};

// The number before `what` in a status message ("4900 watched videos"), digit groups and all.
std::optional<long> count_before(const std::string& message, const std::string& what)
{
    std::smatch match;
    if (!std::regex_search(message, match, std::regex(R"(([0-9][0-9,. ]*) )" + what)))
        return std::nullopt;
    std::string digits;
    for (char c : match[1].str())
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    return std::stol(digits);
}

// A phone with 5,000 watches and 300 channels: the first pull brings it all, taken in over
// many short frames, while the status says how much is still to come, a count that only goes
// down. A "Sync now" during the import waits for it and pulls once more, which hands nothing
// over: every watch and channel was stored and remembered as taken.
TEST_F(DeviceImport, ALongHistoryArrivesWholeInAFewPullsAndTheCountOnlyGoesDown)
{
    auto const now = orvo::runtime::unix_seconds_now();
    std::vector<std::pair<std::string, std::int64_t>> channels;
    for (int number = 0; number < 300; ++number)
        channels.emplace_back(
            fmt::format("https://www.youtube.com/@channel{:03}", number), now - 86'400 - number);
    std::vector<orvo::json::Value> items;
    for (int number = 0; number < 5'000; ++number)
        items.push_back(grayjay_fake::history_item(watch_url(video_id(number)), now - 3'600 - number * 60));
    grayjay_fake::write_device_state(device_file_, channels, items);
    start_device();
    open_app();

    std::vector<long> watches_to_come;
    bool asked_again = false;
    auto seen = [&](const std::string& message) {
        if (auto count = count_before(message, "watched videos? (and .*)?still to come"))
            watches_to_come.push_back(*count);
        // Once the import is under way, the user asks for another sync.
        if (!asked_again && !watches_to_come.empty()) {
            asked_again = true;
            EXPECT_TRUE(app().sync_devices());
        }
    };
    auto const all_in = [&] {
        // The status first: counting the history's records reads it whole.
        return status_message() == "Device sync is up to date." && pulls_ >= 2
            && app().library().subscriptions.size() == 300U && history_records() == 5'000U;
    };
    ASSERT_TRUE(frames_until(all_in, 120s, seen)) << status_message() << " after " << pulls_ << " pulls";
    EXPECT_LE(pulls_.load(), 3);
    ASSERT_FALSE(watches_to_come.empty()) << "the import never said what was still to come";
    EXPECT_TRUE(std::ranges::is_sorted(watches_to_come, std::greater<> {}))
        << fmt::format("{}", fmt::join(watches_to_come, ", "));
    EXPECT_EQ(file_reading().records.size(), 5'000U);

    // What the worker remembers as taken is what the library stored: all of it.
    auto const memory = device_sync::DeviceMemory::load(memory_path());
    ASSERT_TRUE(memory) << memory.error().to_string();
    ASSERT_EQ(memory->devices.size(), 1U);
    EXPECT_EQ(memory->devices.begin()->second.history.size(), 5'000U);
}

// The history folder stops taking writes for two passes: each says what was not stored, and
// never that sync is up to date. The window closes while it fails (its copy goes to the
// recovery folder), the folder is mended, and the next start brings every watch.
TEST_F(DeviceImport, AHistoryFolderFailingForTwoPassesThenMendedBringsEveryWatch)
{
    auto const now = orvo::runtime::unix_seconds_now();
    std::vector<orvo::json::Value> items;
    for (int number = 0; number < 20; ++number)
        items.push_back(grayjay_fake::history_item(watch_url(video_id(number)), now - 3'600 - number * 60));
    grayjay_fake::write_device_state(device_file_, {}, items);
    start_device();

    auto const history_folder = history_file().parent_path();
    auto const moved = folder_ / "history-away";
    std::filesystem::create_directories(history_folder);
    open_app();
    // Before the first pass runs: the folder becomes a file.
    std::filesystem::rename(history_folder, moved);
    history_store::testing::write_bytes(history_folder, {'x'});

    const std::string not_stored = "Device sync could not save everything here: 20 watched videos were not "
                                   "stored and will come again with the next pass.";
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) {
            ASSERT_TRUE(app().sync_devices());
        }
        bool up_to_date = false;
        auto seen
            = [&](const std::string& message) { up_to_date |= message == "Device sync is up to date."; };
        ASSERT_TRUE(
            frames_until([&] { return pulls_ == pass + 1 && status_message() == not_stored; }, 60s, seen))
            << status_message();
        EXPECT_FALSE(up_to_date);
    }
    EXPECT_EQ(app().device_sync().status().kind, device_sync::SyncStatusKind::NeedsAttention);
    auto const memory = device_sync::DeviceMemory::load(memory_path());
    ASSERT_TRUE(memory);
    for (auto const& [id, recollection] : memory->devices)
        EXPECT_TRUE(recollection.history.empty()) << "a watch that is not on disk is remembered as taken";

    // Closed while the folder fails, mended, started again.
    harness_.reset();
    std::filesystem::remove(history_folder);
    std::filesystem::rename(moved, history_folder);
    open_app();
    ASSERT_TRUE(
        frames_until([&] { return pulls_ == 3 && status_message() == "Device sync is up to date."; }, 60s))
        << status_message();
    auto const reading = file_reading();
    for (int number = 0; number < 20; ++number)
        EXPECT_TRUE(reading.records.contains(video_id(number))) << video_id(number);
}

// A pull longer than the history's writer is let fall behind, while the history folder takes no
// writes: the import does not wait for a writer that cannot write. Every batch is answered, and
// the status says what was not stored, not that the import is still under way.
TEST_F(DeviceImport, ALongPullWhileTheHistoryFolderFailsIsAnsweredAsNotStored)
{
    auto const now = orvo::runtime::unix_seconds_now();
    std::vector<orvo::json::Value> items;
    for (int number = 0; number < 1'500; ++number)
        items.push_back(grayjay_fake::history_item(watch_url(video_id(number)), now - 3'600 - number * 60));
    grayjay_fake::write_device_state(device_file_, {}, items);
    start_device();

    auto const history_folder = history_file().parent_path();
    std::filesystem::create_directories(history_folder);
    open_app();
    std::filesystem::rename(history_folder, folder_ / "history-away");
    history_store::testing::write_bytes(history_folder, {'x'});

    ASSERT_TRUE(frames_until(
        [&] { return pulls_ == 1 && status_message().find("were not stored") != std::string::npos; }, 60s))
        << status_message();
    EXPECT_NE(status_message().find("watched videos were not stored"), std::string::npos) << status_message();
    auto const memory = device_sync::DeviceMemory::load(memory_path());
    ASSERT_TRUE(memory);
    for (auto const& [id, recollection] : memory->devices)
        EXPECT_TRUE(recollection.history.empty()) << "a watch that is not on disk is remembered as taken";
}

// A revoke from outside the window (the desktop's search, a bound control) hears whether it was
// done: while the device list cannot be saved, an error, and the device stays approved; once it
// can, the revocation is saved before the answer.
TEST_F(DeviceImport, AnOutsideRevokeTheWorkerCannotSaveIsAnsweredWithAnError)
{
    grayjay_fake::write_device_state(device_file_, {}, {});
    start_device();
    open_app();
    ASSERT_TRUE(frames_until([&] { return status_message() == "Device sync is up to date."; }, 60s))
        << status_message();
    auto const id = grayjay_fake::key_text(grayjay_fake::device_private_hex);
    auto revoke = [&] {
        return app().execute_operation(1,
            orvo_ui::widget::OperationRecord {"lume.operation",
                actions::LumeOperation(actions::LumeOperation::RevokeDevice {id}).serialize_value()});
    };

    // The state folder becomes a file.
    auto const state = peer_store_path().parent_path();
    auto const moved = folder_ / "state-away";
    std::filesystem::rename(state, moved);
    std::ofstream(state) << "not a folder";
    auto answer = revoke();
    ASSERT_TRUE(answer.stop);
    ASSERT_TRUE(answer.result.has_value()) << "answered as done";
    ASSERT_FALSE(answer.result->has_value());
    EXPECT_TRUE(answer.result->error().starts_with(
        "The device was not revoked: the list of paired devices could not be saved"))
        << answer.result->error();
    harness_->frame();
    auto const& peers = app().device_sync().status().peers;
    ASSERT_EQ(peers.size(), 1U);
    EXPECT_FALSE(peers[0].revoked_at) << "shown as revoked while the file says otherwise";

    std::filesystem::remove(state);
    std::filesystem::rename(moved, state);
    answer = revoke();
    ASSERT_TRUE(answer.stop);
    EXPECT_FALSE(answer.result.has_value() && !answer.result->has_value()) << answer.result->error();
    auto const stored = device_sync::load_peer_store(peer_store_path());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1U);
    EXPECT_TRUE((*stored)[0].revoked_at);
}

// The record of what the phone sent before, as the next start finds it: damaged, of the earlier
// format, out of reach for a moment (its folder stands where a file is expected) while the file
// itself is intact, or damaged and impossible to move aside. In each, the phone's newer changes
// arrive (a new subscription, a removal newer than the subscription here, a new watch), and
// nothing removed here comes back (a channel unsubscribed here that the phone still follows
// from long ago, a watch removed here that the phone still lists).
TEST_F(DeviceImport, MemoryFiles_NewerChangesArriveAndNothingRemovedComesBack)
{
    auto const now = orvo::runtime::unix_seconds_now();
    const std::string kept_away = "https://www.youtube.com/@removedhere";
    const std::string added = "https://www.youtube.com/@addedonphone";
    const std::string dropped = "https://www.youtube.com/@droppedonphone";
    const std::string old_one = "https://www.youtube.com/@oldone";
    // What the phone sent before, in the earlier format (every entry taken) and in this one.
    auto const record = [&](int version) {
        auto const id = grayjay_fake::key_text(grayjay_fake::device_private_hex);
        return fmt::format(
            R"({{"version":{},"devices":{{"{}":{{"subscriptions":{{"{}":[{},{}],"{}":[{},{}]}},)"
            R"("removals":{{}},"history":{{"{}":{},"{}":{}}},"pulled_at":{}}}}}}})",
            version, id, kept_away, now - 90'000, now - 90'000, old_one, now - 80'000, now - 80'000,
            video_id(1), now - 90'000, video_id(2), now - 90'000, now - 7'200);
    };
    auto const unreachable_target = [&] { return folder_ / "away" / "memory.json"; };
    struct Case {
        std::string name;
        std::function<void()> prepare; // before the window starts
        std::function<void()> mend; // once the first pass has run, if at all
    };
    const std::vector<Case> cases {
        {"damaged", [&] { std::ofstream(memory_path()) << "\x01 not a record"; }, {}},
        {"of the earlier format", [&] { std::ofstream(memory_path()) << record(1); }, {}},
        {"out of reach for a moment",
            [&] {
                std::ofstream(folder_ / "away") << "a file where a folder was";
                std::filesystem::create_symlink(unreachable_target(), memory_path());
            },
            [&] {
                std::filesystem::remove(folder_ / "away");
                std::filesystem::create_directories(folder_ / "away");
                std::ofstream(unreachable_target()) << record(2);
            }},
        {"damaged and immovable",
            [&] {
                std::ofstream(memory_path()) << "\x01 not a record";
                // Every name it could be moved to is taken by a folder.
                for (auto second = now; second < now + 30; ++second)
                    for (int attempt = 0; attempt < 100; ++attempt) {
                        auto aside = memory_path();
                        aside += attempt == 0 ? fmt::format(".unreadable-{}", second)
                                              : fmt::format(".unreadable-{}-{}", second, attempt);
                        std::filesystem::create_directories(aside / "taken");
                    }
            },
            {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The phone: an old subscription still there, the channel removed here still followed
        // since long ago, a new subscription, a fresh removal; two old watches and a new one.
        grayjay_fake::write_device_state(device_file_,
            {{kept_away, now - 90'000}, {old_one, now - 80'000}, {added, now - 600}},
            {grayjay_fake::history_item(watch_url(video_id(1)), now - 90'000),
                grayjay_fake::history_item(watch_url(video_id(2)), now - 90'000),
                grayjay_fake::history_item(watch_url(video_id(3)), now - 300)},
            {{dropped, now - 120}});
        start_device(now - 7'200);
        c.prepare();
        open_app();
        // Here: the phone's dropped channel followed since before it dropped it, the kept-away
        // channel unsubscribed an hour ago, and the second watch removed.
        ASSERT_TRUE(app().change_library(
            actions::LumeAction::SetSubscription {"https://youtube.com/@droppedonphone", true, now - 5'000}));
        ASSERT_TRUE(app().change_library(
            actions::LumeAction::SetSubscription {"https://youtube.com/@removedhere", true, now - 100'000}));
        ASSERT_TRUE(app().change_library(
            actions::LumeAction::SetSubscription {"https://youtube.com/@removedhere", false, now - 3'600}));
        ASSERT_TRUE(app().apply_history_action(history_store::OwnerHistoryAction::SetEntry {
            video_id(2), static_cast<std::uint64_t>(now - 3'000) * 1000, false, "user:test:remove"}));
        if (c.mend) {
            ASSERT_TRUE(
                frames_until([&] { return status_message().starts_with("Device sync will try again"); }, 30s))
                << status_message();
            c.mend();
        }
        ASSERT_TRUE(frames_until(
            [&] {
                return status_message().starts_with("Device sync is up to date.")
                    || status_message().find("were not taken in") != std::string::npos;
            },
            60s))
            << status_message();
        auto const& subscriptions = app().library().subscriptions;
        auto const has
            = [&](std::string_view entry) { return std::ranges::count(subscriptions, entry) == 1; };
        EXPECT_TRUE(has("https://youtube.com/@addedonphone"));
        EXPECT_FALSE(has("https://youtube.com/@droppedonphone")) << "the phone's removal did not arrive";
        EXPECT_FALSE(has("https://youtube.com/@removedhere")) << "a channel removed here came back";
        auto const visible = app().library().history.items();
        EXPECT_EQ(std::ranges::count(visible, video_id(3)), 1) << "the new watch did not arrive";
        EXPECT_EQ(std::ranges::count(visible, video_id(2)), 0) << "a watch removed here came back";
    }
}

} // namespace
