/*
 * Tests the content records and the settings enums. A video's debug text lists every field in
 * order, and copies are independent. Thumbnail URLs are built from an id and an optional host, and
 * a replacement title is used only when asked for. Ill-formed text must get through the debug
 * writer, the streaming JSON writer and the JSON tree without failing. The settings tests check
 * that category and flag keys round-trip, what the defaults hold, and how segment_mode combines
 * the sponsorblock switch with the per-category map.
 */
#include "model/channel.hpp"
#include "model/settings.hpp"
#include "model/sponsor_category.hpp"
#include "model/video.hpp"
#include "orvo/base/debug.hpp"
#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/writer.hpp"

#include <gtest/gtest.h>

namespace {

// Builds a video with one sponsor segment whose start and end have fractions and whose votes are
// negative, so later checks can see sign and fraction survive copying and printing; unset fields
// keep their defaults, which the debug test expects as empty strings, zero, false and None.
model::Video sample_video()
{
    model::Video video;
    video.id = "abc-_9";
    video.title = "Title";
    video.channel_id = "UC1";
    video.channel_name = "Chan";
    video.views = 12;
    video.duration = 61;
    video.sponsor.push_back({model::SponsorCategory::MusicOfftopic, 1.5, 20.25, -3});
    return video;
}

TEST(ContentRecords, VideoDebugFormListsEveryFieldInOrder)
{
    model::Video video = sample_video();
    // The comment's fields in brace order are author, initials, text, likes, time_ago, pinned,
    // hearted and replies, matching the printed order in the expected text below.
    video.comments.push_back({"Ann", "AN", "hi", 2, "1 day ago", true, false, 3});
    // The optional dearrow_title prints as None while unset; once set, the next check expects Some
    // with the inner quotes escaped.
    EXPECT_EQ(orvo::debug::debug_string(video),
        R"(Video { id: "abc-_9", title: "Title", dearrow_title: None, channel_id: "UC1", channel_name: "Chan", )"
        R"(channel_seed: "", channel_avatar_url: "", views: 12, published: "", duration: 61, description: "", )"
        R"(likes: 0, seed: "", thumbnail_url: "", category: "", dearrow_thumb: false, )"
        R"(sponsor: [Segment { category: MusicOfftopic, start: 1.5, end: 20.25, votes: -3 }], )"
        R"(comments: [Comment { author: "Ann", initials: "AN", text: "hi", likes: 2, time_ago: "1 day ago", )"
        R"(pinned: true, hearted: false, replies: 3 }], live: false })");
    video.dearrow_title = "Better \"title\"";
    EXPECT_NE(orvo::debug::debug_string(video).find(R"(dearrow_title: Some("Better \"title\""))"),
        std::string::npos);
}

TEST(ContentRecords, ChannelDebugForm)
{
    // Brace order follows the printed order: id, name, handle, subscribers, verified, description,
    // seed, avatar_url, banner_url.
    model::Channel const channel {"UC1", "Chan", "@chan", 5, true, "d", "UC1", "", ""};
    EXPECT_EQ(orvo::debug::debug_string(channel),
        R"(Channel { id: "UC1", name: "Chan", handle: "@chan", subscribers: 5, verified: true, description: "d", )"
        R"(seed: "UC1", avatar_url: "", banner_url: "" })");
}

TEST(ContentRecords, CopiesAreDeepAndKeepSignAndFraction)
{
    model::Video const original = sample_video();
    model::Video copy = original;
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.sponsor[0].votes, -3);
    EXPECT_EQ(copy.sponsor[0].start, 1.5);
    // Changing the copy's segment must leave the original's end at 20.25, which shows the segment
    // list is not shared.
    copy.sponsor[0].end = 1.0;
    EXPECT_EQ(original.sponsor[0].end, 20.25);

    // A default video copies to one whose sponsor and comment lists are both empty.
    model::Video empty;
    model::Video const empty_copy = empty;
    EXPECT_TRUE(empty_copy.sponsor.empty());
    EXPECT_TRUE(empty_copy.comments.empty());
}

TEST(ContentRecords, ThumbnailUrl)
{
    // An empty id gives an empty URL, not a URL with an empty path segment.
    EXPECT_EQ(model::thumbnail_url(""), "");
    EXPECT_EQ(model::thumbnail_url("dQw4w9WgXcQ"), "https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg");
    EXPECT_EQ(model::thumbnail_url("a-b_c"), "https://i.ytimg.com/vi/a-b_c/hqdefault.jpg");
    // With a host set in the endpoints, that host replaces the default one; the https scheme and
    // the /vi/<id>/hqdefault.jpg path stay the same.
    model::ServiceEndpoints local;
    local.thumbnail_host = "127.0.0.1:8080";
    EXPECT_EQ(model::thumbnail_url("x", local), "https://127.0.0.1:8080/vi/x/hqdefault.jpg");
}

TEST(ContentRecords, DisplayTitle)
{
    model::Video video = sample_video();
    // With no replacement title set, asking for it still returns the plain title.
    EXPECT_EQ(video.display_title(true), "Title");
    video.dearrow_title = "Community";
    EXPECT_EQ(video.display_title(true), "Community");
    // Passing false ignores a replacement title even when one is set.
    EXPECT_EQ(video.display_title(false), "Title");
}

// Text from outside may hold any bytes; every writer must cope without failing.
TEST(ContentRecords, IllFormedTitleReachesEveryWriter)
{
    model::Video video = sample_video();
    // The explicit length counts every byte: four for "bad ", the two high bytes, seven for "
    // title " and the final control byte, giving 14.
    video.title = std::string("bad \xFF\xC3 title \x01", 14);
    video.dearrow_title = std::string("\xED\xA0\x80", 3);

    std::string const debug = orvo::debug::debug_string(video);
    // In debug text each of the two bad bytes becomes its own three-byte replacement sequence and
    // the control byte is written as an escape.
    EXPECT_NE(debug.find("title: \"bad \xEF\xBF\xBD\xEF\xBF\xBD title \\u{1}\""), std::string::npos) << debug;

    orvo::json::Writer writer;
    // The writer's text must parse back, so the writer can never put out bytes the parser rejects,
    // whatever the input held.
    writer.begin_object().member("title", video.title).member("dearrow", *video.dearrow_title).end_object();
    auto back = orvo::json::parse(writer.text());
    ASSERT_TRUE(back) << back.error().to_string();
    // Through JSON the control byte comes back as itself, while the two bad bytes still come back
    // replaced.
    EXPECT_EQ(back->find("title")->as_string(), "bad \xEF\xBF\xBD\xEF\xBF\xBD title \x01");

    // The value tree is a second way of writing JSON; its dump is checked only for being
    // parseable.
    orvo::json::Value tree = orvo::json::Value::object();
    tree.push_member("title", orvo::json::Value(video.title));
    EXPECT_TRUE(orvo::json::parse(tree.dump()));
}

TEST(SettingsEnums, CategoryFromKey)
{
    // Keys match exactly: a capital letter, a trailing space or an empty key all give no category.
    struct Case {
        std::string key;
        std::optional<model::SponsorCategory> expected;
    } const cases[] = {
        {"sponsor", model::SponsorCategory::Sponsor},
        {"Sponsor", std::nullopt},
        {"music_offtopic", model::SponsorCategory::MusicOfftopic},
        {"filler", model::SponsorCategory::Filler},
        {"", std::nullopt},
        {"sponsor ", std::nullopt},
    };
    for (auto const& c : cases)
        EXPECT_EQ(model::category_from_key(c.key), c.expected) << c.key;
    // Each category's key parses back to that same category, so key and parse agree across the
    // whole list.
    for (auto const category : model::all_sponsor_categories)
        EXPECT_EQ(model::category_from_key(model::category_key(category)), category);
    EXPECT_EQ(model::category_label(model::SponsorCategory::Interaction), "Interaction reminder");
    EXPECT_EQ(model::category_color(model::SponsorCategory::Outro), (model::Rgb {0x02, 0x02, 0xed}));
    EXPECT_EQ(orvo::debug::debug_string(model::SponsorCategory::SelfPromo), "SelfPromo");
}

TEST(SettingsEnums, DefaultsAndCategoryModeRule)
{
    model::Settings settings = model::Settings::default_settings();
    EXPECT_EQ(settings.preferred_quality, "1080p");
    // The defaults hold eight entries; seven are Skip and filler is the one set to Disabled.
    ASSERT_EQ(settings.sponsor_categories.size(), 8u);
    int skips = 0;
    for (auto const& [key, mode] : settings.sponsor_categories)
        skips += mode == model::SegmentMode::Skip ? 1 : 0;
    EXPECT_EQ(skips, 7);
    EXPECT_EQ(settings.sponsor_categories.at("filler"), model::SegmentMode::Disabled);
    // Every flag defaults to on.
    for (auto const flag : model::all_setting_flags)
        EXPECT_TRUE(settings.flag(flag));

    // While sponsorblock is on, an explicit map entry decides the mode.
    settings.sponsor_categories["intro"] = model::SegmentMode::Show;
    EXPECT_EQ(settings.segment_mode(model::SponsorCategory::Intro), model::SegmentMode::Show);
    // Turning sponsorblock off overrides every entry, including the Show just set.
    settings.sponsorblock = false;
    for (auto const category : model::all_sponsor_categories)
        EXPECT_EQ(settings.segment_mode(category), model::SegmentMode::Disabled);

    settings.sponsorblock = true;
    // With the map emptied, every category falls back to Skip.
    settings.sponsor_categories.clear();
    for (auto const category : model::all_sponsor_categories)
        EXPECT_EQ(settings.segment_mode(category), model::SegmentMode::Skip);
}

TEST(SettingsEnums, FlagsSelectTheirOwnField)
{
    for (auto const flag : model::all_setting_flags) {
        // A fresh default object per flag, so each pass turns off exactly one flag; a flag that
        // read or wrote another flag's field would show up as a mismatch here.
        model::Settings settings = model::Settings::default_settings();
        settings.set_flag(flag, false);
        for (auto const other : model::all_setting_flags)
            EXPECT_EQ(settings.flag(other), other != flag) << model::setting_key(flag);
    }
    EXPECT_EQ(model::setting_flag_from_key("dearrow_thumbnails"), model::SettingFlag::DeArrowThumbnails);
    // Quality names are checked against a fixed set: auto passes, 4k does not.
    EXPECT_TRUE(model::is_preferred_quality("auto"));
    EXPECT_FALSE(model::is_preferred_quality("4k"));
}

} // namespace
