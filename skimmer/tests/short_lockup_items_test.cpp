/*
 * Checks how the reel, shorts lockup and lockup readers cope with fixture objects from
 * list_items.json. Each case first edits its fixture with a JSON Patch list: "[]" leaves it whole,
 * and a replace at the empty path swaps in a new value. An empty fourth field means the read must
 * succeed, and a check on the value may follow. Any other text there is the exact error message
 * expected. Together the cases fix which fields are required, which fall back to an empty or
 * Unknown value, and how the array forms of the structs are read.
 */
#include "skimmer/client/response/video_item/lockup_view_model.hpp"
#include "skimmer/client/response/video_item/reel_item_renderer.hpp"
#include "skimmer/client/response/video_item/shorts_lockup_view_model.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

namespace skimmer::client::response::video_item {
namespace {

// Every case in this file reads its starting object from this one fixture file, picked by the
// member name in the case's second field.
constexpr const char* lockup_file = "list_items.json";

TEST(ReelItemRenderer, TimestampTextOrNothing)
{
    // Maps a missing endpoint to "<absent>", so each case compares one string whether or not the
    // endpoint was read.
    const auto timestamp = [](const ReelItemRenderer& reel) {
        return reel.navigation_endpoint ? reel.navigation_endpoint->timestamp_text()
                                        : std::string("<absent>");
    };
    // Five cases here end in "<absent>". A reel whose endpoint chain lacks the overlay, holds a
    // number as timestamp, or is not an object at all still reads, and the endpoint comes out
    // empty. The view count is strict instead: a number there fails the whole reel. In array form
    // three elements read but two fail, though the message names five elements, so the trailing
    // two may be left off.
    tests::run_read_cases<ReelItemRenderer>(lockup_file,
        {
            {"full reel", "reel_item", "[]", "",
                [&](const ReelItemRenderer& reel) {
                    EXPECT_EQ(reel.video_id, "Nh6oZ_0WB3I");
                    EXPECT_EQ(reel.headline, "When the beat drops #shorts");
                    EXPECT_EQ(reel.view_count_text, "2.3M views");
                    // at(0) throws when no thumbnail was read, which fails the case, so this also
                    // checks that the list is not empty.
                    EXPECT_EQ(reel.thumbnail.thumbnails.at(0).height, 720U);
                    EXPECT_EQ(timestamp(reel), "3 weeks ago");
                }},
            {"minimal", "reel_item",
                R"([{"op":"replace","path":"","value":{"videoId":"a","thumbnail":{},"headline":{"simpleText":"h"}}}])",
                "",
                [&](const ReelItemRenderer& reel) {
                    // The replaced object holds only videoId, thumbnail and headline, so these
                    // three are all a reel needs to read.
                    EXPECT_EQ(reel.headline, "h");
                    // With no viewCountText in the input the field falls back to nullopt instead
                    // of failing the read.
                    EXPECT_EQ(reel.view_count_text, std::nullopt);
                    EXPECT_EQ(timestamp(reel), "<absent>");
                }},
            {"chain without overlay", "reel_item",
                R"([{"op":"remove","path":"/navigationEndpoint/reelWatchEndpoint/overlay"}])", "",
                [&](const ReelItemRenderer& reel) { EXPECT_EQ(timestamp(reel), "<absent>"); }},
            {"numeric timestamp", "reel_item",
                R"([{"op":"replace","path":"/navigationEndpoint/reelWatchEndpoint/overlay/reelPlayerOverlayRenderer/reelPlayerHeaderSupportedRenderers/reelPlayerHeaderRenderer/timestampText","value":5}])",
                "", [&](const ReelItemRenderer& reel) { EXPECT_EQ(timestamp(reel), "<absent>"); }},
            {"endpoint not an object", "reel_item",
                R"([{"op":"replace","path":"/navigationEndpoint","value":"x"}])", "",
                [&](const ReelItemRenderer& reel) { EXPECT_EQ(timestamp(reel), "<absent>"); }},
            {"headline missing", "reel_item", R"([{"op":"remove","path":"/headline"}])",
                "missing field `headline`"},
            {"view count not a text", "reel_item", R"([{"op":"replace","path":"/viewCountText","value":7}])",
                "data did not match any variant of untagged enum Text"},
            {"array form of the first three", "reel_item",
                R"([{"op":"replace","path":"","value":["a",{},"h"]}])", "",
                [&](const ReelItemRenderer& reel) { EXPECT_EQ(timestamp(reel), "<absent>"); }},
            {"array form too short", "reel_item", R"([{"op":"replace","path":"","value":["a",{}]}])",
                "invalid length 2, expected struct ReelItemRenderer with 5 elements"},
        });
}

// Only primaryText and the overlayMetadata object itself are required, and secondaryText may be
// absent. The one-element array case shows overlayMetadata also reads in array form: its first
// element is a text in the content form, and the missing second element leaves the secondary text
// empty.
TEST(ShortsLockupViewModel, OverlayTexts)
{
    tests::run_read_cases<ShortsLockupViewModel>(lockup_file,
        {
            {"full", "shorts_lockup", "[]", "",
                [](const ShortsLockupViewModel& shorts) {
                    EXPECT_EQ(shorts.entity_id, "shorts-shelf-item-Nh6oZ_0WB3I");
                    EXPECT_EQ(shorts.overlay_metadata.primary_text, "When the beat drops #shorts");
                    EXPECT_EQ(shorts.overlay_metadata.secondary_text, "2.3M views");
                    // at(0) throws if the thumbnail list is empty, so this also checks that at
                    // least one entry was read.
                    EXPECT_EQ(shorts.thumbnail.thumbnails.at(0).width, 1080U);
                }},
            {"no secondary text", "shorts_lockup",
                R"([{"op":"remove","path":"/overlayMetadata/secondaryText"}])", "",
                [](const ShortsLockupViewModel& shorts) {
                    EXPECT_EQ(shorts.overlay_metadata.secondary_text, std::nullopt);
                }},
            {"no primary text", "shorts_lockup", R"([{"op":"remove","path":"/overlayMetadata/primaryText"}])",
                "missing field `primaryText`"},
            {"no overlay metadata", "shorts_lockup", R"([{"op":"remove","path":"/overlayMetadata"}])",
                "missing field `overlayMetadata`"},
            {"overlay metadata of one element", "shorts_lockup",
                R"([{"op":"replace","path":"/overlayMetadata","value":[{"content":"p"}]}])", "",
                [](const ShortsLockupViewModel& shorts) {
                    EXPECT_EQ(shorts.overlay_metadata.primary_text, "p");
                    EXPECT_EQ(shorts.overlay_metadata.secondary_text, std::nullopt);
                }},
        });
}

// The content type never makes a lockup fail: an unlisted string, a number, null or a missing key
// all give LockupContentType::Unknown. The image and metadata stay required, and a title of the
// wrong type fails the lockup with the AttributedText error.
TEST(LockupViewModel, ContentTypeNeverFailsTheLockup)
{
    // Builds a check for one expected type, so each type case below shares the same comparison.
    const auto type_is = [](LockupContentType type) {
        return [type](const LockupViewModel& lockup) { EXPECT_EQ(lockup.content_type, type); };
    };
    tests::run_read_cases<LockupViewModel>(lockup_file,
        {
            {"playlist lockup", "lockup", "[]", "",
                [](const LockupViewModel& lockup) {
                    EXPECT_EQ(lockup.content_id, "PLlaN88a7y2_plecYoJxvRFTLHVbIVAOoc");
                    EXPECT_EQ(lockup.content_type, LockupContentType::PlaylistLockup);
                    // The title sits in the lockup metadata view model, and the content metadata
                    // rows sit one level further in, under its own metadata.
                    const auto& inner = lockup.metadata.lockup_metadata_view_model;
                    EXPECT_EQ(inner.title, "Rick Astley - Greatest Hits");
                    const auto& rows = inner.metadata.content_metadata_view_model.metadata_rows;
                    ASSERT_EQ(rows.size(), 2U);
                    // std::get throws std::bad_variant_access if the first part of the first row
                    // is not a TextComponent, which fails the case.
                    const auto& channel
                        = std::get<client::response::text::TextComponent>(rows[0].metadata_parts.at(0).value);
                    EXPECT_EQ(channel.text, "Rick Astley");
                    EXPECT_TRUE(channel.link.has_value());
                    // The playlist fixture's image must be the collection thumbnail alternative of
                    // the image variant.
                    EXPECT_TRUE(
                        std::holds_alternative<CollectionThumbnailViewModel>(lockup.content_image.value));
                }},
            {"video", "lockup",
                R"([{"op":"replace","path":"/contentType","value":"LOCKUP_CONTENT_TYPE_VIDEO"}])", "",
                type_is(LockupContentType::VideoLockup)},
            {"unlisted type", "lockup", R"([{"op":"replace","path":"/contentType","value":"x"}])", "",
                type_is(LockupContentType::Unknown)},
            {"numeric type", "lockup", R"([{"op":"replace","path":"/contentType","value":5}])", "",
                type_is(LockupContentType::Unknown)},
            {"null type", "lockup", R"([{"op":"replace","path":"/contentType","value":null}])", "",
                type_is(LockupContentType::Unknown)},
            {"missing type", "lockup", R"([{"op":"remove","path":"/contentType"}])", "",
                type_is(LockupContentType::Unknown)},
            {"no content image", "lockup", R"([{"op":"remove","path":"/contentImage"}])",
                "missing field `contentImage`"},
            {"no metadata", "lockup", R"([{"op":"remove","path":"/metadata"}])", "missing field `metadata`"},
            {"title not an attributed text", "lockup",
                R"([{"op":"replace","path":"/metadata/lockupMetadataViewModel/title","value":5}])",
                "invalid type: integer `5`, expected struct AttributedText"},
        });

    // The leniency lives in the lockup's field, not in the enum. Read alone, an unlisted string is
    // an error, and the message lists UNKNOWN as the only spelling the enum itself accepts for
    // that value.
    auto alone = read_response<LockupContentType>(R"("x")");
    ASSERT_FALSE(alone);
    EXPECT_EQ(alone.error().message(),
        "unknown variant `x`, expected one of `LOCKUP_CONTENT_TYPE_PLAYLIST`, `LOCKUP_CONTENT_TYPE_VIDEO`, "
        "`UNKNOWN`");
}

} // namespace
} // namespace skimmer::client::response::video_item
