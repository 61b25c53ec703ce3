/*
 * Checks how the image and text parts read from JSON: thumbnail lists, image views, content
 * images, channel badges, icons and text boxes. Most inputs come from named fixtures in
 * pictures.json, read either as stored or after a JSON Patch has been applied. Each case compares
 * the parsed values, or the exact error message when the read must fail. The cases together pin
 * down which fields are required, which other key names are accepted, which array forms read, and
 * how an element that does not read is handled.
 */
#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/content_image.hpp"
#include "skimmer/client/response/parts/icon.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/text/text_box.hpp"
#include "skimmer/tests/fixture.hpp"

#include <gtest/gtest.h>

namespace skimmer::client::response {
namespace {

// A picture list may sit under `thumbnails` or `sources`, but a record holding both fails as a
// duplicate. Each picture needs a width and a height that fit in an unsigned 32-bit integer. A
// picture may also be a three-element array.
TEST(Thumbnails, FixturesAndEdgeCases)
{
    // Each case gives a name, a fixture key, a JSON Patch applied to the fixture before reading,
    // the expected error message and an optional check on the result. An empty error means the
    // read must succeed.
    tests::run_read_cases<Thumbnails>("pictures.json",
        {
            {"video thumbnail", "video_thumbnail", "[]", "",
                [](const Thumbnails& t) {
                    // The fixture holds two pictures. The second is compared whole in the order
                    // url, width, height.
                    ASSERT_EQ(t.thumbnails.size(), 2U);
                    EXPECT_EQ(t.thumbnails[1],
                        (Thumbnail {"https://i.ytimg.com/vi/dQw4w9WgXcQ/maxresdefault.jpg", 1280, 720}));
                }},
            {"sources reads as thumbnails", "video_thumbnail",
                R"([{"op":"move","from":"/thumbnails","path":"/sources"}])", "",
                [](const Thumbnails& t) { EXPECT_EQ(t.thumbnails.size(), 2U); }},
            {"empty object", "video_thumbnail", R"([{"op":"replace","path":"","value":{}}])", "",
                [](const Thumbnails& t) { EXPECT_TRUE(t.thumbnails.empty()); }},
            {"both names", "video_thumbnail", R"([{"op":"add","path":"/sources","value":[]}])",
                "duplicate field `thumbnails`"},
            {"picture without height", "video_thumbnail",
                R"([{"op":"remove","path":"/thumbnails/0/height"}])", "missing field `height`"},
            {"width above u32", "video_thumbnail",
                R"([{"op":"replace","path":"/thumbnails/0/width","value":4294967296}])",
                "invalid value: integer `4294967296`, expected u32"},
            {"negative width", "video_thumbnail",
                R"([{"op":"replace","path":"/thumbnails/0/width","value":-1}])",
                "invalid value: integer `-1`, expected u32"},
            {"zero size", "video_thumbnail",
                R"([{"op":"replace","path":"/thumbnails","value":[{"url":"u","width":0,"height":0}]}])", "",
                [](const Thumbnails& t) {
                    // Zero width and height are accepted, so the only range check is the u32
                    // bound; 4294967296 and -1 fail.
                    EXPECT_EQ(t.thumbnails.at(0), (Thumbnail {"u", 0, 0}));
                }},
            {"array form", "video_thumbnail",
                R"([{"op":"replace","path":"/thumbnails","value":[["u",120,90]]}])", "",
                [](const Thumbnails& t) {
                    // The array form maps its elements by position to url, width and height, so
                    // `["u",120,90]` gives width 120 and height 90.
                    EXPECT_EQ(t.thumbnails.at(0), (Thumbnail {"u", 120, 90}));
                }},
        });
}

// AvatarViewModel nests an ImageView whose `image` holds the pictures. ThumbnailsWrap holds its
// pictures under `thumbnail`.
TEST(ImageView, WrappersAndAvatar)
{
    auto avatar = read_response<AvatarViewModel>(tests::fixture("pictures.json", "avatar"));
    // to_string adds the position of the failing value to the message, so a fixture failure points
    // at its source.
    ASSERT_TRUE(avatar) << avatar.error().to_string();
    EXPECT_EQ(avatar->avatar_view_model.image.thumbnails.at(0).width, 88U);
    auto wrap = read_response<ThumbnailsWrap>(tests::fixture("pictures.json", "channel_thumbnail"));
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->thumbnail.thumbnails.size(), 1U);

    // ThumbnailsWrap treats a missing `thumbnail` as an empty list, whereas ImageView requires
    // `image` and fails on `{}`.
    EXPECT_TRUE(read_response<ThumbnailsWrap>("{}")->thumbnail.thumbnails.empty());
    EXPECT_EQ(read_response<ImageView>("{}").error().message(), "missing field `image`");
    // A picture that lacks a height fails the whole ImageView, and the error names the inner field
    // rather than the wrapper.
    EXPECT_EQ(
        read_response<ImageView>(R"({"image":{"thumbnails":[{"url":"u","width":1}]}})").error().message(),
        "missing field `height`");
}

// ContentImage is chosen by exactly one key, `thumbnailViewModel` or
// `collectionThumbnailViewModel`. A renamed key or a second key fails the read.
TEST(ContentImage, FixturesAndEdgeCases)
{
    tests::run_read_cases<ContentImage>("pictures.json",
        {
            {"lockup image drops other overlays and badges", "lockup_image", "[]", "",
                [](const ContentImage& image) {
                    // The lockup fixture selects the ImageViewOl alternative. std::get would throw
                    // if the collection alternative had been read instead.
                    const auto& view = std::get<ImageViewOl>(image.value);
                    EXPECT_EQ(view.image.thumbnails.size(), 1U);
                    // Overlays and badges of other kinds in the fixture are left out without
                    // error, which leaves one overlay holding the one duration badge.
                    ASSERT_EQ(view.overlays.size(), 1U);
                    const auto& badges = view.overlays[0].thumbnail_overlay_badge_view_model.thumbnail_badges;
                    ASSERT_EQ(badges.size(), 1U);
                    EXPECT_EQ(badges[0].thumbnail_badge_view_model.text, "3:33");
                }},
            {"collection", "collection_image", "[]", "",
                [](const ContentImage& image) {
                    // The collection alternative reaches its overlays through
                    // primary_thumbnail.thumbnail_view_model.
                    const auto& view = std::get<CollectionThumbnailViewModel>(image.value);
                    const auto& overlays = view.primary_thumbnail.thumbnail_view_model.overlays;
                    ASSERT_EQ(overlays.size(), 1U);
                    EXPECT_EQ(overlays[0]
                                  .thumbnail_overlay_badge_view_model.thumbnail_badges.at(0)
                                  .thumbnail_badge_view_model.text,
                        "27 videos");
                }},
            {"minimal collection", "collection_image",
                R"([{"op":"replace","path":"","value":{"collectionThumbnailViewModel":{"primaryThumbnail":{"thumbnailViewModel":{"image":{},"overlays":[]}}}}}])",
                ""},
            {"empty overlay dropped", "lockup_image",
                R"([{"op":"replace","path":"/thumbnailViewModel","value":{"image":{},"overlays":[{},{"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[]}}]}}])",
                "",
                [](const ContentImage& image) {
                    // The `{}` overlay is dropped while the one with an empty badge list stays, so
                    // the overlay list skips elements that do not read. The list itself is still
                    // required and must be an array.
                    const auto& view = std::get<ImageViewOl>(image.value);
                    ASSERT_EQ(view.overlays.size(), 1U);
                    EXPECT_TRUE(view.overlays[0].thumbnail_overlay_badge_view_model.thumbnail_badges.empty());
                }},
            {"overlays missing", "lockup_image", R"([{"op":"remove","path":"/thumbnailViewModel/overlays"}])",
                "missing field `overlays`"},
            {"overlays not an array", "lockup_image",
                R"([{"op":"replace","path":"/thumbnailViewModel/overlays","value":{}}])",
                "invalid type: map, expected a sequence"},
            {"unknown key", "lockup_image",
                R"([{"op":"move","from":"/thumbnailViewModel","path":"/thumbnail"}])",
                "unknown variant `thumbnail`, expected `thumbnailViewModel` or "
                "`collectionThumbnailViewModel`"},
            {"two keys", "lockup_image", R"([{"op":"add","path":"/x","value":1}])",
                "invalid value: map, expected map with a single key"},
            {"collection array form too short", "collection_image",
                R"([{"op":"replace","path":"/collectionThumbnailViewModel","value":[]}])",
                "invalid length 0, expected struct variant ContentImage::CollectionThumbnailViewModel with 1 "
                "element"},
        });
}

// silent_list drops the list elements that fail to read and records no warning, so only badges
// whose style is known remain.
TEST(ChannelBadge, OwnerBadgeListKeepsVerificationBadges)
{
    auto badges = read_response<std::vector<ChannelBadge>, silent_list<ChannelBadge>>(
        tests::fixture("pictures.json", "owner_badges"));
    ASSERT_TRUE(badges);
    ASSERT_EQ(badges->size(), 2U);
    // Fixture order is preserved: the verified badge comes first, then the verified-artist badge.
    EXPECT_EQ(badges->at(0).metadata_badge_renderer.style, ChannelBadgeStyle::BadgeStyleTypeVerified);
    EXPECT_EQ(badges->at(1).metadata_badge_renderer.style, ChannelBadgeStyle::BadgeStyleTypeVerifiedArtist);
    auto live
        = read_response<ChannelBadge>(R"({"metadataBadgeRenderer": {"style": "BADGE_STYLE_TYPE_LIVE_NOW"}})");
    // Read on its own, a badge has no catch-all for its style, so an unknown style is an error and
    // not a default.
    ASSERT_FALSE(live);
    EXPECT_EQ(live.error().message(),
        "unknown variant `BADGE_STYLE_TYPE_LIVE_NOW`, expected "
        "`BADGE_STYLE_TYPE_VERIFIED` or `BADGE_STYLE_TYPE_VERIFIED_ARTIST`");
}

TEST(Icon, ValuesAndUnknown)
{
    auto icon = read_response<Icon>(tests::fixture("pictures.json", "author_badge_icon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->icon_type, IconType::OfficialArtistBadge);
    // Icon types also have no catch-all. With three accepted names the message reads "one of ...",
    // where two names read as "`A` or `B`".
    auto unknown = read_response<Icon>(R"({"iconType": "CLOSE"})");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().message(),
        "unknown variant `CLOSE`, expected one of `CHECK`, `OFFICIAL_ARTIST_BADGE`, `LIKE`");
}

TEST(TextBox, TextShapes)
{
    // TextBox takes its text from either `runs` or `simpleText`. Runs are joined in order with no
    // separator, so "a" and "b" give "ab".
    EXPECT_EQ(read_response<TextBox>(R"({"text": {"runs": [{"text": "a"}, {"text": "b"}]}})")->text, "ab");
    EXPECT_EQ(read_response<TextBox>(R"({"text": {"simpleText": "x"}})")->text, "x");
    // A number matches neither text shape, so the untagged reader reports only that no variant
    // matched.
    EXPECT_EQ(read_response<TextBox>(R"({"text": 5})").error().message(),
        "data did not match any variant of untagged enum Text");
    auto alert = read_response<Alert>(tests::fixture("pictures.json", "alert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alert_renderer.text, "Unavailable videos are hidden");

    // TextComponentBox reads the `content` form into a TextComponent and compares it with one
    // built from "by ".
    auto stack = read_response<TextComponentBox>(tests::fixture("pictures.json", "avatar_stack_text"));
    ASSERT_TRUE(stack) << stack.error().to_string();
    EXPECT_EQ(stack->text, client::response::text::TextComponent {"by "});
    // An empty `content` string is rejected with a length error instead of giving an empty
    // component.
    auto empty = read_response<TextComponentBox>(R"({"text": {"content": ""}})");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error().message(), "invalid length 0, expected at least 1");
}

} // namespace
} // namespace skimmer::client::response
