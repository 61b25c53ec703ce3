/*
 * Tests the on-disk peer store. The tests cover loading a missing file, the exact serialized
 * layout and file mode, tolerance of unknown keys, refusal of files that exceed size, count or
 * length bounds or are not regular files, and merging saves from two writers. PeerStoreTest gives
 * each test a temporary folder, with the store path inside a subfolder that is created by a save
 * or by write_file. The merge tests depend on save_peer_store_merging writing the merged result
 * back into the caller's working list.
 */
#include "orvo/runtime/tests/temp_folder.hpp"
#include "sync/peer_file.hpp"
#include "sync/peer_store.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace {

using namespace device_sync;

// Builds a record with a fixed approval time and two addresses, leaving the optional fields at
// their defaults. The name uses at most the first eight characters of the id, so "k" gives a
// one-character suffix.
PeerRecord sample_peer(std::string id)
{
    PeerRecord peer;
    peer.id = std::move(id);
    peer.name = "Grayjay " + peer.id.substr(0, 8);
    peer.descriptor = {peer.id, {"192.168.1.20", "phone.local"}, 12315};
    peer.approved_at = 1700000000;
    return peer;
}

class PeerStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the temporary folder could not be made. A fatal assertion in SetUp
        // stops the test before the body uses a relative path.
        folder_ = temp_.path();
        ASSERT_FALSE(folder_.empty());
        path_ = folder_ / "orvo-lume" / "grayjay-peers.json";
    }

    void write_file(const std::string& text)
    {
        // Creates the parent folder itself, so tests can place any text before a save has run.
        // Binary mode keeps the bytes exactly as given.
        std::filesystem::create_directories(path_.parent_path());
        std::ofstream(path_, std::ios::binary) << text;
    }

    std::string read_file()
    {
        // Returns the whole file as written. A missing file gives an empty string, because the
        // stream fails and the iterator starts at its end.
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    orvo::testing::TempFolder temp_;
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

TEST_F(PeerStoreTest, MissingFileIsEmptyAndSavesRoundTripByteForByte)
{
    // A store file that does not exist yet loads as an empty list rather than as an error.
    auto empty = load_peer_store(path_);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    ASSERT_TRUE(save_peer_store(path_, {}));
    EXPECT_EQ(read_file(), "{\n  \"version\": 1,\n  \"peers\": []\n}");
    // The saved file must be readable and writable by its owner only, that is, permission bits
    // 0600.
    struct stat info { };
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    auto revoked = sample_peer("QUJD");
    // A negative revocation time and an error text containing quotes exercise signed numbers and
    // escaping through the round trip.
    revoked.revoked_at = -5;
    revoked.last_error = "transport error: io: \"x\"";
    ASSERT_TRUE(save_peer_store(path_, {sample_peer("AAAA"), revoked}));
    auto const written = read_file();
    EXPECT_TRUE(written.starts_with(
        "{\n  \"version\": 1,\n  \"peers\": [\n    {\n      \"id\": \"AAAA\",\n      \"name\": \"Grayjay "
        "AAAA\",\n"
        "      \"descriptor\": {\n        \"public_key\": \"AAAA\",\n        \"addresses\": [\n"));
    // This pattern matches the first record, whose optional fields are unset and are each written
    // as null.
    EXPECT_NE(
        written.find("\"revoked_at\": null,\n      \"last_sync_at\": null,\n      \"last_error\": null\n"),
        std::string::npos);
    // Loading returns records equal to the saved ones, and saving them again reproduces the same
    // bytes, so the format is stable across a round trip.
    auto loaded = load_peer_store(path_);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(*loaded, (std::vector<PeerRecord> {sample_peer("AAAA"), revoked}));
    ASSERT_TRUE(save_peer_store(path_, *loaded));
    EXPECT_EQ(read_file(), written);
}

TEST_F(PeerStoreTest, ReadsOptionalFieldsAndSkipsUnknownKeys)
{
    // Unknown keys are ignored at both levels, the descriptor is given in array form, and the
    // optional fields are absent, so they load as unset.
    write_file(
        R"({"version":1,"extra":[1],"peers":[{"id":"k","name":"n","descriptor":["k",["a"],1],"approved_at":-3,"x":{}}]})");
    auto loaded = load_peer_store(path_);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    ASSERT_EQ(loaded->size(), 1U);
    EXPECT_FALSE((*loaded)[0].pending_approval);
    EXPECT_FALSE((*loaded)[0].revoked_at);
    EXPECT_FALSE((*loaded)[0].last_sync_at);
    EXPECT_EQ((*loaded)[0].approved_at, -3);
    ASSERT_TRUE(save_peer_store(path_, *loaded));
    // Ignored keys are not carried into the next save.
    EXPECT_EQ(read_file().find("extra"), std::string::npos);
}

TEST_F(PeerStoreTest, RefusesFilesOutsideItsBounds)
{
    // Serializes a PeerFile directly instead of calling save_peer_store, so that records beyond
    // the bounds can still be written for the loader to judge.
    auto const file_with = [](const std::vector<PeerRecord>& peers, std::uint32_t version = 1) {
        return PeerFile {version, peers}.serialize();
    };
    auto with_address = [](std::string address) {
        auto peer = sample_peer("k");
        peer.descriptor.addresses = {std::move(address)};
        return peer;
    };
    auto named = [](std::size_t length) {
        auto peer = sample_peer("k");
        peer.name = std::string(length, 'n');
        return peer;
    };
    // The limits under test are 64 records, 8 addresses per descriptor, an address length from 1
    // to 255 bytes, and a name of up to 256 bytes. Each pair of cases puts one value at the limit
    // and one just past it.
    std::vector<PeerRecord> many(64, sample_peer("k"));
    std::vector<PeerRecord> too_many(65, sample_peer("k"));
    auto eight = sample_peer("k");
    eight.descriptor.addresses.assign(8, "a");
    auto nine = eight;
    nine.descriptor.addresses.push_back("a");

    struct Case {
        std::string name;
        std::string content;
        std::string error; // empty when accepted
    };
    std::string const bounds = "peer store error: peer store exceeds its structural bounds";
    std::vector<Case> const cases {
        {"255-byte address", file_with({with_address(std::string(255, 'a'))}), ""},
        {"256-byte address", file_with({with_address(std::string(256, 'a'))}), bounds},
        {"empty address", file_with({with_address("")}), bounds},
        {"256-byte name", file_with({named(256)}), ""},
        {"257-byte name", file_with({named(257)}), bounds},
        {"64 records", file_with(many), ""},
        {"65 records", file_with(too_many), bounds},
        {"8 addresses", file_with({eight}), ""},
        {"9 addresses", file_with({nine}), bounds},
        {"version 2", file_with({}, 2), "peer store error: unsupported peer store version"},
        {"no approved_at", R"({"version":1,"peers":[{"id":"k","name":"n","descriptor":["k",[],1]}]})",
            "peer store error: missing field `approved_at`"},
        {"short array", R"([1])",
            "peer store error: invalid length 1, expected struct PeerFile with 2 elements"},
        {"trailing text", file_with({}) + " x", "peer store error: trailing characters"},
    };
    // Every case overwrites the same file. Accepted cases only need to load, and refused cases
    // must fail with an error that starts with the expected text.
    for (auto const& c : cases) {
        write_file(c.content);
        auto loaded = load_peer_store(path_);
        if (c.error.empty()) {
            // The streamed message, which reads the error, is evaluated only when the expectation
            // fails, so error() is not called on a loaded value.
            EXPECT_TRUE(loaded) << c.name << ": " << loaded.error().to_string();
        } else {
            ASSERT_FALSE(loaded) << c.name;
            EXPECT_TRUE(loaded.error().to_string().starts_with(c.error))
                << c.name << ": " << loaded.error().to_string();
        }
    }
}

TEST_F(PeerStoreTest, RefusesOversizedAndIrregularFiles)
{
    // The size limit is one mebibyte. The empty store padded with spaces to exactly 1048576 bytes
    // still loads, while one byte more is refused with the generic invalid-store error.
    std::string const base = PeerFile {1, {}}.serialize();
    write_file(base + std::string(1024 * 1024 - base.size(), ' '));
    EXPECT_TRUE(load_peer_store(path_));
    write_file(base + std::string(1024 * 1024 + 1 - base.size(), ' '));
    auto large = load_peer_store(path_);
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().to_string(), "peer store error: invalid peer store");

    // A folder or a named pipe at the store path gets the same generic error as an oversized file,
    // so neither is read as a store.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    auto folder = load_peer_store(path_);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().to_string(), "peer store error: invalid peer store");
    std::filesystem::remove(path_);
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    auto fifo = load_peer_store(path_);
    ASSERT_FALSE(fifo);
    EXPECT_EQ(fifo.error().to_string(), "peer store error: invalid peer store");
}

} // namespace

namespace {

// Keeps the ids in order, so the assertions check both which records survive a merge and in what
// order they appear.
std::vector<std::string> ids_of(const std::vector<PeerRecord>& peers)
{
    std::vector<std::string> ids;
    for (auto const& peer : peers)
        ids.push_back(peer.id);
    return ids;
}

// Two windows hold the device list: what one paired, approved or revoked is not undone when
// the other saves its own change, and each save brings the other's changes into view.
TEST_F(PeerStoreTest, TwoProgramsSavingInTurns_KeepEachOthersDevices)
{
    auto const phone = sample_peer("phone-key-0000000000000000000000000000000000");
    auto const tablet = sample_peer("tablet-key-000000000000000000000000000000000");
    auto const laptop = sample_peer("laptop-key-000000000000000000000000000000000");
    ASSERT_TRUE(save_peer_store(path_, {phone, tablet}));

    // Both windows read the same list.
    auto base_a = load_peer_store(path_).value();
    // clone_peer_records gives each window independent lists, so an edit made through one list
    // never shows in another until a save merges it.
    auto base_b = clone_peer_records(base_a);
    auto a = clone_peer_records(base_a);
    auto b = clone_peer_records(base_b);

    // A pairs a laptop and approves the phone's sync time; B then records a sync of the tablet.
    auto with_laptop = laptop;
    with_laptop.pending_approval = true;
    a.push_back(with_laptop);
    a[0].last_sync_at = 1700000100;
    // A's save adds the pending laptop and the phone's sync time. B then saves from its older
    // base, and the merge keeps A's changes: B's list comes back with all three devices and both
    // sync times.
    ASSERT_TRUE(save_peer_store_merging(path_, base_a, a));
    b[1].last_sync_at = 1700000200;
    ASSERT_TRUE(save_peer_store_merging(path_, base_b, b));
    EXPECT_EQ(ids_of(b), (std::vector<std::string> {phone.id, tablet.id, laptop.id}));
    EXPECT_EQ(b[0].last_sync_at, 1700000100);
    EXPECT_EQ(b[1].last_sync_at, 1700000200);

    // A revokes the tablet; B, not knowing, writes a newer sync time for it: still revoked.
    a = load_peer_store(path_).value();
    base_a = clone_peer_records(a);
    a[1].revoked_at = 1700000300;
    ASSERT_TRUE(save_peer_store_merging(path_, base_a, a));
    // The tablet stays revoked at 1700000300, and B's later sync time of 1700000400 is kept as
    // well. A revocation is therefore not undone by a writer that never saw it.
    b[1].last_sync_at = 1700000400;
    ASSERT_TRUE(save_peer_store_merging(path_, base_b, b));
    // B declines the laptop A paired: it goes, and A's next save does not bring it back.
    std::erase_if(b, [&](const PeerRecord& peer) { return peer.id == laptop.id; });
    ASSERT_TRUE(save_peer_store_merging(path_, base_b, b));
    // A's base still lists the laptop, yet this rename-only save leaves just the phone and the
    // tablet in the store.
    a[0].name = "Phone";
    ASSERT_TRUE(save_peer_store_merging(path_, base_a, a));

    auto const stored = load_peer_store(path_).value();
    EXPECT_EQ(ids_of(stored), (std::vector<std::string> {phone.id, tablet.id}));
    EXPECT_EQ(stored[0].name, "Phone");
    EXPECT_EQ(stored[0].last_sync_at, 1700000100);
    EXPECT_EQ(stored[1].revoked_at, 1700000300);
    EXPECT_EQ(stored[1].last_sync_at, 1700000400);
}

TEST_F(PeerStoreTest, MergingSaveKeepsAnUnreadableFile)
{
    // Text that cannot be parsed makes the merging save fail and leaves the file's bytes
    // untouched, so a damaged store is never replaced by one window's list.
    write_file("{not json");
    std::vector<PeerRecord> base;
    std::vector<PeerRecord> peers {sample_peer("phone-key-0000000000000000000000000000000000")};
    EXPECT_FALSE(save_peer_store_merging(path_, base, peers));
    EXPECT_EQ(read_file(), "{not json");
}

} // namespace
