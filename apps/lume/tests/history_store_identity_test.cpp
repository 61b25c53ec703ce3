/*
 * Tests how owner_identity and resolve_owner_identity choose the id that names a user's history. A
 * host identifier is used when one loads. Otherwise the id comes from a file under the data
 * folder, which is created with owner-only modes when it is absent or unusable. Each test builds
 * OwnerIdentitySources through the fixture: its host loader always fails unless the test replaces
 * it, and its environment lookup reads a copy of the fixture's map. Refused files are set aside,
 * links are replaced rather than followed, and a lost file can be recovered from history entries.
 * Without a usable folder, the id falls back to a hash of user and host, or to a random id.
 */
#include "history_store/owner_history_store.hpp"
#include "history_store/owner_identity.hpp"
#include "history_store_test_support.hpp"
#include "orvo/base/fnv.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <regex>

namespace history_store {
namespace {

namespace fs = std::filesystem;
namespace ri = orvo::runtime_identity;

// Reads a whole file as text so it can be compared with an id byte for byte, trailing whitespace
// included.
std::string read_text(const fs::path& path)
{
    const auto bytes = testing::read_bytes(path);
    return {bytes.begin(), bytes.end()};
}

// Matches "user:" followed by a lowercase version-4 UUID, where the fixed "4" and the [89ab] digit
// sit in the version and variant positions; every freshly generated random id must fit it.
const std::regex kRandomId("user:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

class OwnerIdentityTest : public ::testing::Test {
protected:
    // The environment lambda copies `environment` at the moment this is called, so a test must set
    // the map first; later changes to the field do not reach sources that were already built.
    [[nodiscard]] OwnerIdentitySources sources(std::optional<fs::path> data_dir) const
    {
        return OwnerIdentitySources {
            [] {
                // The default host loader always fails, so the file, or the fallbacks behind it,
                // decide the id unless a test swaps in its own loader.
                return std::expected<ri::HostIdentity, ri::IdentityError>(
                    std::unexpected(ri::IdentityError {"none"}));
            },
            std::move(data_dir),
            [env = environment](std::string_view name) -> std::optional<std::string> {
                auto found = env.find(std::string(name));
                if (found == env.end()) {
                    return std::nullopt;
                }
                return found->second;
            },
        };
    }

    // The place where the identity code keeps the owner id for this temporary data folder; tests
    // write, link or inspect it directly.
    [[nodiscard]] fs::path id_file() const { return owner_id_file(folder.path()); }

    std::map<std::string, std::string> environment;
    testing::TempFolder folder;
};

TEST_F(OwnerIdentityTest, HostIdentity_GivesItsIdentifierInHex)
{
    auto from_host = sources(folder.path());
    from_host.load_host_identity = [] {
        ri::HostIdentity identity;
        for (std::size_t i = 0; i < identity.identifier.size(); ++i) {
            // Byte i is i*8+1, giving 0x01, 0x09, 0x11 and so on; the expected string holds 32
            // such pairs, ending at i=31 with 0xf9, in lowercase hex with no separators.
            identity.identifier[i] = static_cast<std::uint8_t>(i * 8 + 1);
        }
        return std::expected<ri::HostIdentity, ri::IdentityError>(identity);
    };
    EXPECT_EQ(
        owner_identity(from_host), "user:0109111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e9f1f9");
    // A host identity is used as it is and never stored.
    EXPECT_FALSE(fs::exists(id_file()));
}

TEST_F(OwnerIdentityTest, MissingFile_IsCreatedOwnerOnlyAndReadBack)
{
    // The parent is created first with the wider 0755 mode, so the 0700 check below shows that an
    // existing folder is tightened and not only new ones made private.
    fs::create_directories(id_file().parent_path());
    ::chmod(id_file().parent_path().c_str(), 0755);

    const auto id = owner_identity(sources(folder.path()));
    EXPECT_TRUE(std::regex_match(id, kRandomId)) << id;
    EXPECT_EQ(read_text(id_file()), id);
    EXPECT_EQ(testing::mode_of(id_file()), 0600U);
    EXPECT_EQ(testing::mode_of(id_file().parent_path()), 0700U);
    // A second call reads the stored id back instead of generating another.
    EXPECT_EQ(owner_identity(sources(folder.path())), id);
}

TEST_F(OwnerIdentityTest, StoredFile_IsTrimmedOrReplacedWhenItHoldsNoId)
{
    struct Case {
        std::string content;
        std::optional<std::string> kept;
    };
    // `kept` is the id expected to be read; nullopt means the content must be replaced by a random
    // id. Surrounding whitespace is trimmed. An empty or blank id after "user:", another prefix,
    // an empty file, the bytes 0xff 0xfe and a 5005-byte id are all refused.
    const Case cases[] = {
        {"user:abc", "user:abc"},
        {"  user:abc\n", "user:abc"},
        {"user:", std::nullopt},
        {"user: \n", std::nullopt},
        {"owner:abc", std::nullopt},
        {"", std::nullopt},
        {"user:\xff\xfe", std::nullopt},
        {"user:" + std::string(5000, 'a'), std::nullopt},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters go into the trace, so the 5005-byte case does not flood the
        // failure output.
        SCOPED_TRACE(c.content.substr(0, 20));
        fs::create_directories(id_file().parent_path());
        // Clears whatever file the previous case left, which may be a replacement, so each case
        // starts from exactly its own content.
        fs::remove(id_file());
        testing::write_bytes(id_file(), std::vector<std::uint8_t>(c.content.begin(), c.content.end()));

        const auto id = owner_identity(sources(folder.path()));
        if (c.kept) {
            EXPECT_EQ(id, *c.kept);
            // An accepted file is left untouched, even the padded one whose id was read trimmed.
            EXPECT_EQ(read_text(id_file()), c.content);
        } else {
            EXPECT_TRUE(std::regex_match(id, kRandomId)) << id;
            EXPECT_EQ(read_text(id_file()), id);
            EXPECT_EQ(testing::mode_of(id_file()), 0600U);
            // The damaged file is kept beside the new one, as it was.
            std::vector<fs::path> kept;
            for (const auto& entry : fs::directory_iterator(id_file().parent_path())) {
                if (entry.path().filename().string().starts_with("history-owner.damaged-")) {
                    kept.push_back(entry.path());
                }
            }
            // There must be exactly one set-aside copy per case; removing it afterwards keeps the
            // next case's count at one.
            ASSERT_EQ(kept.size(), 1U);
            EXPECT_EQ(read_text(kept.front()), c.content);
            fs::remove(kept.front());
        }
    }
}

// The owner-id file lost (damaged, or gone) while the history file it named is there: the id is
// taken back from the entries, checked against the file's name, and the user is told. A history
// file whose entries name no id that hashes to its name gives nothing back.
TEST_F(OwnerIdentityTest, DamagedFile_TheIdIsTakenBackFromTheHistoryAndTheUserIsTold)
{
    const std::string old_id = "user:11111111-2222-4333-8444-555555555555";
    // Writes a history file for `owner` holding one watched entry with the case's mutation id,
    // under the file name the store derives from that owner.
    auto write_history = [&](const std::string& owner, const std::string& mutation_id) {
        auto doc = orvo::automerge::Document::create();
        ASSERT_TRUE(testing::apply_to(doc, testing::watch("vid_kept", 1'700'000'000'000, mutation_id)));
        const auto path = OwnerHistoryStore::history_path(folder.path(), owner);
        fs::create_directories(path.parent_path());
        testing::write_bytes(path, doc.save());
    };
    struct Case {
        const char* name;
        std::optional<std::string> id_file_content; // none: the file is gone
        std::string history_owner; // whose file the history is
        std::string mutation_id;
        bool recovered;
    };
    // The first two mutation ids begin with old_id followed by an action part, so the id can be
    // taken back from them. The third names an id that does not hash to the file's name, and
    // "legacy:abc" names none.
    const Case cases[] = {
        {"damaged", "garbage", old_id, old_id + ":watch:vid_kept:1700000000000", true},
        {"gone", std::nullopt, old_id, old_id + ":device-sync:vid_kept:1", true},
        {"entries name another id", "garbage", old_id, "user:99999999-2222-4333-8444-555555555555:watch:x:1",
            false},
        {"entries name no id", "", old_id, "legacy:abc", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The id file and the history both lie under "orvo", so removing that folder gives every
        // case a fresh start.
        fs::remove_all(folder.path() / "orvo");
        write_history(c.history_owner, c.mutation_id);
        if (c.id_file_content) {
            testing::write_bytes(
                id_file(), std::vector<std::uint8_t>(c.id_file_content->begin(), c.id_file_content->end()));
        }

        const auto identity = resolve_owner_identity(sources(folder.path()));
        if (c.recovered) {
            EXPECT_EQ(identity.id, old_id);
            // The recovered id is written back, replacing the damaged content or the missing file.
            EXPECT_EQ(read_text(id_file()), old_id);
            ASSERT_TRUE(identity.notice);
            EXPECT_NE(identity.notice->find("Your watch history was found again from its entries."),
                std::string::npos)
                << *identity.notice;
        } else {
            EXPECT_TRUE(std::regex_match(identity.id, kRandomId)) << identity.id;
            // In these cases a notice comes only when an id file existed and was refused; both
            // failing cases write one, so both expect it.
            EXPECT_EQ(identity.notice.has_value(), c.id_file_content.has_value());
            if (identity.notice) {
                EXPECT_NE(
                    identity.notice->find("is not shown until that file is put back"), std::string::npos)
                    << *identity.notice;
            }
        }
        // Found the same way next time, without a word.
        const auto again = resolve_owner_identity(sources(folder.path()));
        EXPECT_EQ(again.id, identity.id);
        EXPECT_FALSE(again.notice);
    }
}

TEST_F(OwnerIdentityTest, LinkedFile_IsReplacedAndItsTargetNeverWritten)
{
    // A regular file that the id file will point to; its content must stay "x".
    const auto target = folder.path() / "planted";
    testing::write_bytes(target, {'x'});
    fs::create_directories(id_file().parent_path());
    fs::create_symlink(target, id_file());

    const auto id = owner_identity(sources(folder.path()));
    EXPECT_TRUE(std::regex_match(id, kRandomId)) << id;
    // The link itself is replaced by a regular file instead of being written through.
    EXPECT_FALSE(fs::is_symlink(id_file()));
    EXPECT_EQ(read_text(id_file()), id);
    EXPECT_EQ(read_text(target), "x");
}

TEST_F(OwnerIdentityTest, NoDataDirectory_KeepsARandomIdInMemoryOnly)
{
    // Set only to show that user and host are not used without a data folder: each call makes a
    // new random id, not a label hash.
    environment = {{"USER", "alice"}, {"HOSTNAME", "box"}};
    const auto first = owner_identity(sources(std::nullopt));
    const auto second = owner_identity(sources(std::nullopt));
    EXPECT_TRUE(std::regex_match(first, kRandomId)) << first;
    EXPECT_NE(first, second);
}

TEST_F(OwnerIdentityTest, UnwritableFolder_FallsBackToTheUserAndHostLabel)
{
    // A file where a folder is needed fails for every user, root included.
    testing::write_bytes(folder.path() / "orvo", {'x'});
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<std::string> label;
    };
    // USER is preferred over USERNAME. A missing part leaves its side of the "@" empty, as in
    // "bob@" and "@box". With neither part present, the id is random and differs on each call.
    const Case cases[] = {
        {{{"USER", "alice"}, {"USERNAME", "bob"}, {"HOSTNAME", "box"}}, "alice@box"},
        {{{"USERNAME", "bob"}}, "bob@"},
        {{{"HOSTNAME", "box"}}, "@box"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // This must be set before sources() is called, because the lookup copies the map.
        environment = c.environment;
        const auto id = owner_identity(sources(folder.path()));
        if (c.label) {
            // The label is hashed with 64-bit FNV-1a and printed after "user:" as 16 zero-padded
            // lowercase hex digits, so "alice@box" always gives the same id.
            EXPECT_EQ(id, fmt::format("user:{:016x}", orvo::fnv1a64(*c.label))) << *c.label;
        } else {
            EXPECT_TRUE(std::regex_match(id, kRandomId)) << id;
            // A random fallback is not remembered, so a second call gives a different id.
            EXPECT_NE(owner_identity(sources(folder.path())), id);
        }
    }
}

} // namespace
} // namespace history_store
