#include "actions/read_library_document.hpp"
#include "model/library.hpp"
#include "orvo/actions/tests/document_support.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using model::SegmentMode;
using orvo::automerge::Document;
using orvo::automerge::ObjId;
using orvo::automerge::ObjType;

model::Library library_with_videos()
{
    model::Library library;
    for (auto const* id : {"v3", "v1", "v2"}) {
        model::Video video;
        video.id = id;
        library.videos.push_back(video);
    }
    library.queue = {"old"};
    library.subscriptions = {"UCold"};
    return library;
}

class ReferenceDocuments : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!orvo::actions::testing::node_available())
            LUME_MISSING_TOOL("tools/automerge-node/node_modules is missing (scripts/setup installs it)");
        ASSERT_TRUE(orvo::actions::testing::run_node("make_library_document.js", folder_.path()).has_value());
    }

    Document load(std::string_view name) const
    {
        std::ifstream in(folder_.path() / name, std::ios::binary);
        std::vector<std::uint8_t> const bytes {
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        auto document = Document::load(bytes);
        EXPECT_TRUE(document.has_value()) << name;
        return document ? std::move(*document) : Document::create();
    }

private:
    orvo::testing::TempFolder folder_;
};

TEST_F(ReferenceDocuments, LibraryDocumentIsMirroredKeyByKey)
{
    auto const document = load("library.automerge");
    auto library = library_with_videos();
    auto const defaults = model::Settings::default_settings();

    EXPECT_TRUE(actions::read_library_document(library, document));

    // Known videos whose value is the boolean true, in library order; "unknown" is not in the library.
    EXPECT_EQ(library.likes, (std::vector<std::string> {"v1"}));
    EXPECT_EQ(library.comment_likes,
        (std::map<std::string, bool> {{"v1#0", true}, {"v1#00000000000000ff", false}}));
    EXPECT_EQ(library.queue, (std::vector<std::string> {"a", "b"}));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC1", "UC2"}));

    auto const& settings = library.settings;
    EXPECT_FALSE(settings.sponsorblock);
    EXPECT_TRUE(settings.dearrow);
    EXPECT_FALSE(settings.dearrow_titles);
    EXPECT_EQ(settings.dearrow_thumbnails, defaults.dearrow_thumbnails); // "off" is not a boolean
    EXPECT_FALSE(settings.return_dislike);
    EXPECT_FALSE(settings.autoplay);
    EXPECT_TRUE(settings.show_comments);
    EXPECT_EQ(settings.preferred_quality, defaults.preferred_quality); // "4k" is not accepted

    auto expected_modes = defaults.sponsor_categories;
    expected_modes["sponsor"] = SegmentMode::Show;
    expected_modes["selfpromo"] = SegmentMode::Disabled;
    expected_modes["filler"] = SegmentMode::Skip; // "intro": "fast" and the unknown category are ignored
    EXPECT_EQ(settings.sponsor_categories, expected_modes);

    EXPECT_FALSE(actions::read_library_document(library, document)) << "a second read changes nothing";
}

TEST_F(ReferenceDocuments, TextObjectsReadAsTheirText)
{
    auto library = library_with_videos();
    EXPECT_TRUE(actions::read_library_document(library, load("text-values.automerge")));
    EXPECT_EQ(library.settings.preferred_quality, "480p");
    EXPECT_EQ(library.settings.sponsor_categories.at("outro"), SegmentMode::Disabled);
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
}

TEST_F(ReferenceDocuments, LumeThatIsNotAMapChangesNothing)
{
    auto library = library_with_videos();
    auto const before = library.settings;
    EXPECT_FALSE(actions::read_library_document(library, load("lume-text.automerge")));
    EXPECT_FALSE(actions::read_library_document(library, Document::create()));
    EXPECT_EQ(library.settings, before);
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
}

TEST(LibraryDocumentMirror, PartsOfTheWrongKindKeepTheLibrary)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        ASSERT_TRUE(tx.put(*lume, "queue", true));
        ASSERT_TRUE(tx.put(*lume, "likes", std::string("v1")));
        auto subs = tx.put_object(*lume, "subscriptions", ObjType::List);
        ASSERT_TRUE(subs);
        auto settings = tx.put_object(*lume, "settings", ObjType::Map);
        ASSERT_TRUE(settings && tx.put(*settings, "sponsor_categories", std::string("skip")));
        ASSERT_TRUE(tx.put(*settings, "autoplay", std::string("false")));
        tx.commit();
    }
    auto library = library_with_videos();
    library.likes = {"v2"};
    auto const before = library.settings;

    EXPECT_FALSE(actions::read_library_document(library, document));
    EXPECT_EQ(library.queue, (std::vector<std::string> {"old"}));
    EXPECT_EQ(library.likes, (std::vector<std::string> {"v2"}));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UCold"}));
    EXPECT_EQ(library.settings, before);
}

TEST(LibraryDocumentMirror, EmptyMapsEmptyTheLists)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        ASSERT_TRUE(tx.put_object(*lume, "queue", ObjType::Map));
        ASSERT_TRUE(tx.put_object(*lume, "likes", ObjType::Map));
        tx.commit();
    }
    auto library = library_with_videos();
    library.likes = {"v2"};
    EXPECT_TRUE(actions::read_library_document(library, document));
    EXPECT_TRUE(library.queue.empty());
    EXPECT_TRUE(library.likes.empty());
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UCold"}));
}

TEST(LibraryDocumentMirror, AnEmptyKeyStoredByAnEarlierVersionIsPassedOver)
{
    auto document = Document::create();
    {
        auto tx = document.transaction();
        auto lume = tx.put_object(ObjId::root(), "lume", ObjType::Map);
        ASSERT_TRUE(lume);
        auto subs = tx.put_object(*lume, "subscriptions", ObjType::Map);
        ASSERT_TRUE(subs && tx.put(*subs, "", true) && tx.put(*subs, "UC1", true));
        auto changes = tx.put_object(*lume, "subscription_changes", ObjType::Map);
        ASSERT_TRUE(
            changes && tx.put(*changes, "", std::int64_t {5}) && tx.put(*changes, "UC1", std::int64_t {6}));
        auto queue = tx.put_object(*lume, "queue", ObjType::Map);
        ASSERT_TRUE(queue && tx.put(*queue, "", true));
        tx.commit();
    }
    auto library = library_with_videos();
    EXPECT_TRUE(actions::read_library_document(library, document));
    EXPECT_EQ(library.subscriptions, (std::vector<std::string> {"UC1"}));
    EXPECT_EQ(library.subscription_changes, (std::map<std::string, std::int64_t> {{"UC1", 6}}));
    EXPECT_TRUE(library.queue.empty());
}

} // namespace
