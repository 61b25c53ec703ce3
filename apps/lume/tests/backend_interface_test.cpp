/*
 * Tests the backend interface's shared operations through a backend that answers from a table.
 * These include the subscription feed built from one channel call per reference, dispatch of each
 * query variant to its operation, the default answers of operations a backend does not override,
 * and debug text forms. RecordingBackend gives fixed answers for search, video, related and
 * trending, and looks channels up in its table. It logs every call in order, so a test can check
 * which operations ran. Each test builds its own backend, so its call log starts empty.
 */
#include "backend/backend.hpp"
#include "backend/interleave.hpp"
#include "orvo/base/debug.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace {

using backend::Answer;
using backend::BackendError;
using backend::BackendQuery;
using backend::BackendResult;

// A video with only its id set, so tests can name and compare results by id alone.
model::Video video_named(std::string id)
{
    model::Video video;
    video.id = std::move(id);
    return video;
}

// Any variant other than Videos yields an empty list, so an empty feed and a non-Videos answer
// look the same here; tests that care check the variant separately.
std::vector<std::string> ids_of(const BackendResult& result)
{
    std::vector<std::string> ids;
    if (auto const* videos = result.get_if<BackendResult::Videos>())
        for (auto const& video : videos->videos)
            ids.push_back(video.id);
    return ids;
}

// Answers from a table and records every call, so that tests can see which operation ran.
class RecordingBackend final : public backend::Backend {
public:
    // Keyed by channel reference; std::less<> lets find take the string_view argument without
    // building a string. A reference missing from the table answers with an "unknown channel"
    // error.
    std::map<std::string, Answer<BackendResult>, std::less<>> channels;
    // Mutable because the operations are const overrides that still have to record each call.
    mutable std::vector<std::string> calls;

    [[nodiscard]] std::string_view name() const override { return "recording"; }
    [[nodiscard]] Answer<BackendResult> search(std::string_view query) const override
    {
        calls.push_back(fmt::format("search {}", query));
        return BackendResult::Videos {{video_named(fmt::format("found-{}", query))}};
    }
    [[nodiscard]] Answer<BackendResult> video(std::string_view video_id) const override
    {
        calls.push_back(fmt::format("video {}", video_id));
        return BackendResult::Video {video_named(std::string(video_id))};
    }
    [[nodiscard]] Answer<BackendResult> channel(std::string_view reference) const override
    {
        calls.push_back(fmt::format("channel {}", reference));
        auto const found = channels.find(reference);
        if (found == channels.end())
            return std::unexpected(BackendError {"unknown channel"});
        return found->second;
    }
    [[nodiscard]] Answer<BackendResult> related(std::string_view video_id) const override
    {
        calls.push_back(fmt::format("related {}", video_id));
        return BackendResult::Videos {};
    }
    [[nodiscard]] Answer<BackendResult> trending() const override
    {
        calls.emplace_back("trending");
        return BackendResult::Videos {};
    }
};

// A Channel answer with a default channel and the given uploads in order; an empty list gives a
// channel with no uploads.
BackendResult channel_with_uploads(std::vector<std::string> ids)
{
    BackendResult::Channel answer;
    for (auto& id : ids)
        answer.uploads.push_back(video_named(std::move(id)));
    return answer;
}

TEST(BackendSubscriptionFeed, EmptyListAnswersAtOnceWithoutAsking)
{
    RecordingBackend backend;
    auto const feed = backend.subscription_feed({});
    ASSERT_TRUE(feed);
    EXPECT_TRUE(ids_of(*feed).empty());
    EXPECT_TRUE(feed->get_if<BackendResult::Videos>() != nullptr);
    EXPECT_TRUE(backend.calls.empty());
}

// Channel "b" is not in the table and fails, so it is skipped rather than failing the feed.
// Interleaving [a1,a2,a3] with [c1] gives round one a1,c1, then a2, then a3. The call log shows
// that every reference is still asked once, in list order.
TEST(BackendSubscriptionFeed, InterleavesUploadsAndSkipsFailingChannels)
{
    RecordingBackend backend;
    backend.channels.emplace("a", channel_with_uploads({"a1", "a2", "a3"}));
    backend.channels.emplace("c", channel_with_uploads({"c1"}));
    std::vector<std::string> const references {"a", "b", "c"};

    auto const feed = backend.subscription_feed(references);

    ASSERT_TRUE(feed) << feed.error().message;
    EXPECT_EQ(ids_of(*feed), (std::vector<std::string> {"a1", "c1", "a2", "a3"}));
    EXPECT_EQ(backend.calls, (std::vector<std::string> {"channel a", "channel b", "channel c"}));
}

// None of the four references adds uploads: one is an empty channel, one a Videos answer, one a
// single Video, and one unknown. Only when every channel contributes nothing does the feed fail.
TEST(BackendSubscriptionFeed, FailsWhenNoChannelHasUploads)
{
    RecordingBackend backend;
    backend.channels.emplace("empty", channel_with_uploads({}));
    backend.channels.emplace("list", BackendResult::Videos {{video_named("v")}});
    backend.channels.emplace("single", BackendResult::Video {video_named("v")});
    std::vector<std::string> const references {"empty", "list", "single", "missing"};

    auto const feed = backend.subscription_feed(references);

    ASSERT_FALSE(feed);
    EXPECT_EQ(feed.error().message, "no uploads across subscriptions");
}

// Round one takes the head of each list: a1, c1, d1, skipping the empty second list. Round two
// takes a2, c2, and round three takes the c3 left over, so no video is dropped.
TEST(BackendInterleave, KeepsEveryVideoRoundByRound)
{
    std::vector<std::vector<model::Video>> lists {
        {video_named("a1"), video_named("a2")},
        {},
        {video_named("c1"), video_named("c2"), video_named("c3")},
        {video_named("d1")},
    };
    auto const merged = backend::interleave(std::move(lists));
    std::vector<std::string> ids;
    for (auto const& video : merged)
        ids.push_back(video.id);
    EXPECT_EQ(ids, (std::vector<std::string> {"a1", "c1", "d1", "a2", "c2", "c3"}));
}

// Only the call log is compared. A SubscriptionFeed query must reach channel once per reference,
// in order.
TEST(BackendQueryDispatch, EveryVariantReachesItsOperation)
{
    struct Case {
        BackendQuery query;
        std::vector<std::string> calls;
    };
    std::vector<Case> const cases {
        {BackendQuery::Search {"cats"}, {"search cats"}},
        {BackendQuery::Video {"v1"}, {"video v1"}},
        {BackendQuery::Channel {"ch"}, {"channel ch"}},
        {BackendQuery::Related {"v2"}, {"related v2"}},
        {BackendQuery::Trending {}, {"trending"}},
        {BackendQuery::SubscriptionFeed {{"x", "y"}}, {"channel x", "channel y"}},
    };
    for (auto const& c : cases) {
        RecordingBackend backend;
        auto const answer = backend.query(c.query);
        EXPECT_EQ(backend.calls, c.calls) << orvo::debug::debug_string(c.query);
    }
}

// popular_search falls back to the plain search answer. Playlists and playback sources fail with
// fixed messages, and comments succeed with an empty list.
TEST(BackendProvidedOperations, DefaultsAnswerAsDocumented)
{
    RecordingBackend backend;

    auto const popular = backend.popular_search("topic");
    auto const searched = backend.search("topic");
    ASSERT_TRUE(popular && searched);
    EXPECT_EQ(*popular, *searched);

    auto const playlist = backend.playlist("PL123");
    ASSERT_FALSE(playlist);
    EXPECT_EQ(playlist.error().message, "this backend cannot resolve playlists");

    auto const source = backend.resolve_source("v");
    ASSERT_FALSE(source);
    EXPECT_EQ(source.error().message, "this backend cannot resolve a playback source");

    auto const comments = backend.comments("v");
    ASSERT_TRUE(comments);
    EXPECT_TRUE(comments->empty());
}

// Debug forms quote string fields with their quotes and newlines escaped, and print Trending as a
// bare name. Formatting an error with fmt gives its raw message, while debug_string wraps and
// escapes it.
TEST(BackendDebugForms, QueriesResultsAndErrors)
{
    using orvo::debug::debug_string;
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::Search {"a \"b\""}}), R"(Search("a \"b\""))");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::Video {"v"}}), R"(Video("v"))");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::Channel {"@c"}}), R"(Channel("@c"))");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::Related {"r"}}), R"(Related("r"))");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::Trending {}}), "Trending");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::SubscriptionFeed {{"a", "b"}}}),
        R"(SubscriptionFeed(["a", "b"]))");
    EXPECT_EQ(debug_string(BackendQuery {BackendQuery::SubscriptionFeed {}}), "SubscriptionFeed([])");

    model::Video const video = video_named("v");
    std::string const video_form = debug_string(video);
    EXPECT_EQ(debug_string(BackendResult {BackendResult::Videos {{video, video}}}),
        "Videos([" + video_form + ", " + video_form + "])");
    EXPECT_EQ(debug_string(BackendResult {BackendResult::Video {video}}), "Video(" + video_form + ")");
    model::Channel channel;
    channel.id = "c";
    EXPECT_EQ(debug_string(BackendResult {BackendResult::Channel {channel, {video}}}),
        "Channel { channel: " + debug_string(channel) + ", uploads: [" + video_form + "] }");

    BackendError const error {"went \"wrong\"\n"};
    EXPECT_EQ(fmt::format("{}", error), "went \"wrong\"\n");
    EXPECT_EQ(debug_string(error), R"(BackendError("went \"wrong\"\n"))");
}

} // namespace
