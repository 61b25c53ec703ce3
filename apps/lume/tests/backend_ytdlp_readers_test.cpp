/*
 * Tests the helpers behind the yt-dlp backend on literal JSON and strings, without starting any
 * process. The helpers covered are the lenient field getters, upload-date and age text, conversion
 * of entries into model::Video, thumbnail and channel-image choice, reference checks and address
 * building, channel, playlist and playback-source records, and the splitting of printed output.
 * The cases pin exact fallbacks and boundaries, so a change to any default shows up here. Most
 * calls take test_endpoints for the site and image hosts; some pass {} or leave it out.
 */
#include "backend/ytdlp/addresses.hpp"
#include "backend/ytdlp/json.hpp"
#include "backend/ytdlp/published_text.hpp"
#include "backend/ytdlp/records.hpp"
#include "backend/ytdlp/video_from_json.hpp"
#include "test_endpoints.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using backend::ytdlp::Json;

// Each getter returns a fallback instead of failing: json_string reads only string values,
// json_u64 only non-negative integers, and json_f64 any number. Booleans, null, lists and missing
// keys all give "" or 0.
TEST(YtDlpJsonReaders, LenientFieldsFallBackInsteadOfFailing)
{
    Json const value = Json::parse(R"({"text": "abc", "empty": "", "number": 42, "negative": -3,
        "fraction": 2.5, "big": 18446744073709551615, "flag": true, "null": null, "list": [1]})");

    struct Case {
        const char* key;
        std::string text;
        std::uint64_t u64;
        double f64;
    };
    // Negative and fractional numbers read as 0 through json_u64 but keep their value through
    // json_f64, and "flag" shows that true is not taken as 1.
    std::array const cases {
        Case {"text", "abc", 0, 0.0},
        Case {"empty", "", 0, 0.0},
        Case {"number", "", 42, 42.0},
        Case {"negative", "", 0, -3.0},
        Case {"fraction", "", 0, 2.5},
        Case {"big", "", 18446744073709551615u, 18446744073709551615.0},
        Case {"flag", "", 0, 0.0},
        Case {"null", "", 0, 0.0},
        Case {"list", "", 0, 0.0},
        Case {"missing", "", 0, 0.0},
    };
    // The largest 64-bit value passes through json_u64 unchanged; as a double it becomes the
    // nearest representable value, 2^64.
    for (auto const& c : cases) {
        EXPECT_EQ(backend::ytdlp::json_string(value, c.key), c.text) << c.key;
        EXPECT_EQ(backend::ytdlp::json_u64(value, c.key), c.u64) << c.key;
        EXPECT_EQ(backend::ytdlp::json_f64(value, c.key), c.f64) << c.key;
    }

    // Values that are not objects have no keys.
    for (auto const* text : {"[1, 2]", "\"id\"", "null", "7"})
        EXPECT_EQ(backend::ytdlp::json_string(Json::parse(text), "id"), "") << text;

    // Returns the first key whose value is a non-empty string. "missing" is absent, "empty" is "",
    // and "number" is not a string, so "text" wins; with no such key the result is "".
    EXPECT_EQ(backend::ytdlp::first_string(value, {"missing", "empty", "number", "text"}), "abc");
    EXPECT_EQ(backend::ytdlp::first_string(value, {"missing", "empty"}), "");
}

TEST(YtDlpPublishedText, UploadDatesBecomeAgesOrDates)
{
    using backend::ytdlp::days_from_civil;
    // days_from_civil counts days from the epoch and is negative before it. published_text
    // measures an eight-digit upload date against this day number, and the cases fit these rules.
    // An age of 0 gives "today" and 1 to 6 days give days. 7 to 29 days give whole weeks (29 / 7 =
    // 4), and 30 to 364 days give whole 30-day months (364 / 30 = 12). 365 days or more, or a day
    // after today, give the written date.
    std::int64_t const today = days_from_civil(2024, 3, 1);
    EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
    EXPECT_EQ(days_from_civil(2000, 3, 1), 11'017);
    EXPECT_EQ(days_from_civil(1969, 12, 31), -1);

    struct Case {
        const char* upload_date;
        std::string text;
    };
    // Anything that is not eight digits with a month from 1 to 12 and a day from 1 to 31 comes
    // back unchanged. The day is not checked against the month's length.
    std::array const cases {
        Case {"20240301", "today"},
        Case {"20240230", "today"}, // the thirtieth of February is carried into March
        Case {"20240229", "1 day ago"},
        Case {"20240224", "6 days ago"},
        Case {"20240223", "1 week ago"},
        Case {"20240201", "4 weeks ago"},
        Case {"20240131", "1 month ago"},
        Case {"20230303", "12 months ago"}, // 364 days
        Case {"20230302", "Mar 2, 2023"}, // 365 days
        Case {"20220105", "Jan 5, 2022"},
        Case {"20241225", "Dec 25, 2024"}, // in the future
        Case {"2024-01-05", "2024-01-05"},
        Case {"20241305", "20241305"},
        Case {"20240100", "20240100"},
        Case {"20240132", "20240132"},
        Case {"2024010", "2024010"},
        Case {"2024O105", "2024O105"},
        Case {"", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(backend::ytdlp::published_text(c.upload_date, today), c.text) << c.upload_date;
}

TEST(YtDlpPublishedText, RelativeAges)
{
    using backend::ytdlp::relative_age_text;
    // Input is in seconds. Below 60 gives "just now". 7199 seconds is one short of two hours and
    // still reads "1 hour", so units round down. 400 days read as one year.
    EXPECT_EQ(relative_age_text(0), "just now");
    EXPECT_EQ(relative_age_text(59), "just now");
    EXPECT_EQ(relative_age_text(60), "1 minute ago");
    EXPECT_EQ(relative_age_text(7'199), "1 hour ago");
    EXPECT_EQ(relative_age_text(2 * 86'400), "2 days ago");
    EXPECT_EQ(relative_age_text(400 * 86'400), "1 year ago");
}

// Title is taken before fulltitle, and channel before uploader. The thumbnail with the largest
// area wins (720 × 404 over 168 × 94). Duration 212.9 is cut to 212, a negative like count becomes
// 0, and an upload date not in eight-digit form passes through. The video seed is its id and the
// channel seed its channel id.
TEST(YtDlpVideoFromJson, MapsFieldsAndFallsBack)
{
    Json const entry = Json::parse(R"({
        "_type": "url", "ie_key": "Youtube", "id": "aB3dE5fG7h_",
        "url": "https://www.site.test/watch?v=aB3dE5fG7h_", "title": "A title", "fulltitle": "Full",
        "description": "Words", "duration": 212.9, "channel_id": "UCabcdefghijklmnopqrstuv",
        "channel": "Chan", "uploader": "Up", "uploader_id": "@chan", "view_count": 1234,
        "like_count": -5, "upload_date": "2019-01-05", "is_live": true,
        "thumbnails": [{"url": "https://img.test/small.jpg", "height": 94, "width": 168},
                       {"url": "https://img.test/big.jpg", "height": 404, "width": 720}]})");
    model::Video const video
        = backend::ytdlp::video_from_json(entry, "Search", 0, lume_test::test_endpoints());
    EXPECT_EQ(video.id, "aB3dE5fG7h_");
    EXPECT_EQ(video.title, "A title");
    EXPECT_EQ(video.dearrow_title, std::nullopt);
    EXPECT_FALSE(video.dearrow_thumb);
    EXPECT_EQ(video.channel_id, "UCabcdefghijklmnopqrstuv");
    EXPECT_EQ(video.channel_name, "Chan");
    EXPECT_EQ(video.channel_seed, "UCabcdefghijklmnopqrstuv");
    EXPECT_EQ(video.channel_avatar_url, "");
    EXPECT_EQ(video.views, 1234u);
    EXPECT_EQ(video.likes, 0u);
    EXPECT_EQ(video.duration, 212u);
    EXPECT_EQ(video.published, "2019-01-05");
    EXPECT_EQ(video.description, "Words");
    EXPECT_EQ(video.thumbnail_url, "https://img.test/big.jpg");
    EXPECT_EQ(video.seed, "aB3dE5fG7h_");
    EXPECT_EQ(video.category, "Search");
    EXPECT_TRUE(video.live);

    // Nothing but an id: every fallback at once.
    model::Video const bare = backend::ytdlp::video_from_json(
        Json::parse(R"({"id": "x-_1", "fulltitle": "Full", "is_live": "yes", "duration": "9"})"), "Video", 0,
        lume_test::test_endpoints());
    // With only an id, the title falls back to fulltitle, the name to "Unknown", the channel seed
    // to the video id, and the thumbnail to an address built from the test endpoints. The string
    // "9" is no duration and "yes" does not mean live.
    EXPECT_EQ(bare.title, "Full");
    EXPECT_EQ(bare.channel_name, "Unknown");
    EXPECT_EQ(bare.channel_id, "");
    EXPECT_EQ(bare.channel_seed, "x-_1");
    EXPECT_EQ(bare.thumbnail_url, "https://img.test/vi/x-_1/hqdefault.jpg");
    EXPECT_EQ(bare.duration, 0u);
    EXPECT_FALSE(bare.live);

    // The uploader id stands in for a missing channel id and name.
    model::Video const uploader = backend::ytdlp::video_from_json(
        Json::parse(R"({"id": "v", "uploader_id": "@who"})"), "Video", 0, lume_test::test_endpoints());
    // With no channel or channel_id, the uploader id fills both the channel id and the name.
    EXPECT_EQ(uploader.channel_id, "@who");
    EXPECT_EQ(uploader.channel_name, "@who");
}

// Truncates toward zero, turns negatives into 0, and clamps anything larger to 4294967295, the
// largest 32-bit unsigned value.
TEST(YtDlpVideoFromJson, DurationsBecomeWholeSeconds)
{
    using backend::ytdlp::whole_seconds;
    EXPECT_EQ(whole_seconds(0.0), 0u);
    EXPECT_EQ(whole_seconds(59.99), 59u);
    EXPECT_EQ(whole_seconds(-3.0), 0u);
    EXPECT_EQ(whole_seconds(4294967295.5), 4294967295u);
    EXPECT_EQ(whole_seconds(1e300), 4294967295u);
}

// Keeps the entry with the largest width × height among those with a non-empty url. Ties go to the
// later entry, and a higher preference beats an equal area. An entry without size still wins when
// it alone has a url, and a value that is not a list gives "".
TEST(YtDlpVideoFromJson, BestThumbnailIgnoresEntriesWithoutUrl)
{
    struct Case {
        const char* thumbnails;
        std::string best;
    };
    std::array const cases {
        Case {R"([{"width": 4000, "height": 4000}, {"url": "a", "width": 10, "height": 10},
                 {"url": "b", "width": 20, "height": 5}])",
            "b"}, // 100 each: the later one wins; the largest has no url
        Case {R"([{"url": "a", "width": 10, "height": 10, "preference": 1},
                 {"url": "b", "width": 10, "height": 10, "preference": -100}])",
            "a"}, // a negative preference counts as 0
        Case {R"([{"url": "", "width": 99, "height": 99}, {"url": "c"}])", "c"},
        Case {R"([{"width": 1, "height": 1}])", ""},
        Case {R"("not a list")", ""},
    };
    for (auto const& c : cases) {
        Json value = Json::object();
        value["thumbnails"] = Json::parse(c.thumbnails);
        EXPECT_EQ(backend::ytdlp::best_thumbnail(value), c.best) << c.thumbnails;
    }
}

// Keeps object elements whose id is a non-empty string, so empty ids, numbers, text and null are
// skipped, and stamps the category on each record. "entries" must be a list in an object;
// otherwise the result is empty.
TEST(YtDlpVideoFromJson, EntriesSkipElementsWithoutId)
{
    Json const listing = Json::parse(R"({"entries": [{"id": "one"}, {"id": ""}, {"title": "no id"},
        {"id": 7}, "text", null, {"id": "two"}]})");
    auto const videos = backend::ytdlp::entries(listing, "Trending", lume_test::test_endpoints());
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].id, "one");
    EXPECT_EQ(videos[1].id, "two");
    EXPECT_EQ(videos[1].category, "Trending");
    EXPECT_TRUE(backend::ytdlp::entries(Json::parse(R"({"entries": {"id": "x"}})"), "T").empty());
    EXPECT_TRUE(backend::ytdlp::entries(Json::parse("[]"), "T").empty());
}

// A bare reference becomes a handle, with or without its "@", unless it is "UC" plus 22 letters,
// digits, "_" or "-", 24 characters in all, which is read as a channel id. Full addresses must be
// https on the endpoints' host or a subdomain of it. Trailing slashes are dropped and "/videos" is
// added once.
TEST(YtDlpAddresses, ChannelReferences)
{
    auto const endpoints = lume_test::test_endpoints();
    struct Case {
        std::string reference;
        std::string url;
    };
    std::array const cases {
        Case {"@somehandle", "https://www.site.test/@somehandle/videos"},
        Case {"somehandle", "https://www.site.test/@somehandle/videos"},
        Case {"UCabcdefghijklmnopqrstuv", "https://www.site.test/channel/UCabcdefghijklmnopqrstuv/videos"},
        Case {"UC_x-yz0123456789ABCDEFG", "https://www.site.test/channel/UC_x-yz0123456789ABCDEFG/videos"},
        // Too short, too long or lower-case "uc": a handle, not a channel id.
        Case {"UCshort", "https://www.site.test/@UCshort/videos"},
        Case {"UCabcdefghijklmnopqrstuvw", "https://www.site.test/@UCabcdefghijklmnopqrstuvw/videos"},
        Case {"ucabcdefghijklmnopqrstuv", "https://www.site.test/@ucabcdefghijklmnopqrstuv/videos"},
        Case {"dot.and-dash_ok", "https://www.site.test/@dot.and-dash_ok/videos"},
        Case {"@日本語", "https://www.site.test/@日本語/videos"},
        Case {"https://www.site.test/@who/", "https://www.site.test/@who/videos"},
        Case {"https://www.site.test/@who///", "https://www.site.test/@who/videos"},
        Case {"https://www.site.test/@who/videos", "https://www.site.test/@who/videos"},
        Case {"https://www.site.test/channel/UCx/videos/", "https://www.site.test/channel/UCx/videos"},
        Case {"https://site.test/@who", "https://site.test/@who/videos"},
        Case {"https://m.site.test/c/Who/", "https://m.site.test/c/Who/videos"},
    };
    for (auto const& c : cases) {
        auto const url = backend::ytdlp::channel_url(c.reference, endpoints);
        ASSERT_TRUE(url) << c.reference << ": " << url.error().message;
        EXPECT_EQ(*url, c.url) << c.reference;
    }

    // Anything that would change the address instead of naming a channel is refused.
    for (std::string const& reference :
        std::vector<std::string> {"", "@", "a/b", "who?x=1", "who#top", "two words", "UCabc/../../x",
            "@@twice", "https://elsewhere.test/@who", "http://www.site.test/@who",
            "https://www.site.test.evil/@who", "httpfoo", "https://www.site.test/",
            "https://www.site.test/@who\n", std::string("bad\xff", 4), std::string("nul\0x", 5)}) {
        // Refused forms are empty text, a lone or doubled "@", slashes, query or fragment marks,
        // spaces, "..", http, another host, a host that only begins with the right name, the site
        // root, a trailing newline, a byte that is not UTF-8, and an embedded NUL. The message
        // repeats the reference.
        auto const url = backend::ytdlp::channel_url(reference, endpoints);
        ASSERT_FALSE(url) << reference << " gave " << *url;
        EXPECT_EQ(url.error().message, "not a channel id, handle or address: " + reference);
    }
}

// Video ids allow only ASCII letters, digits, "_" and "-". Playlist references also accept a full
// https address on the site host, kept as given with its query, but not one with a trailing space,
// another scheme or another host.
TEST(YtDlpAddresses, VideoAndPlaylistIds)
{
    auto const endpoints = lume_test::test_endpoints();
    EXPECT_EQ(
        backend::ytdlp::watch_url("aB3-_5fG7h0", endpoints), "https://www.site.test/watch?v=aB3-_5fG7h0");
    EXPECT_EQ(
        backend::ytdlp::playlist_url("PLx-_9", endpoints), "https://www.site.test/playlist?list=PLx-_9");
    EXPECT_EQ(backend::ytdlp::playlist_url("https://www.site.test/playlist?list=PL1&index=2", endpoints),
        "https://www.site.test/playlist?list=PL1&index=2");
    for (std::string const& reference : std::vector<std::string> {"https://elsewhere.test/playlist?list=PL1",
             "http://www.site.test/playlist?list=PL1", "https://www.site.test/playlist?list=PL1 "}) {
        auto const playlist = backend::ytdlp::playlist_url(reference, endpoints);
        ASSERT_FALSE(playlist) << reference;
        EXPECT_EQ(playlist.error().message, "not a playlist id or address: " + reference);
    }

    // Each of these fails both checks, down to a single non-ASCII letter.
    for (std::string const& id : std::vector<std::string> {"", "a?b", "a&list=x", "a b", "a/b", "é"}) {
        auto const watch = backend::ytdlp::watch_url(id, endpoints);
        ASSERT_FALSE(watch) << id;
        EXPECT_EQ(watch.error().message, "not a video id: " + id);
        auto const playlist = backend::ytdlp::playlist_url(id, endpoints);
        ASSERT_FALSE(playlist) << id;
        EXPECT_EQ(playlist.error().message, "not a playlist id or address: " + id);
    }
}

// Both helpers first take the entry whose id is "avatar_uncropped" or "banner_uncropped", provided
// its url is not empty. Otherwise an avatar must be near square and a banner wide.
TEST(YtDlpRecords, ChannelImagesPreferUncroppedThenShape)
{
    struct Case {
        const char* thumbnails;
        std::string avatar;
        std::string banner;
    };
    // A 0 × 0 image is chosen for neither role, and 176 × 131 is neither square enough for an
    // avatar nor wide enough for a banner.
    std::array const cases {
        Case {R"([{"id": "avatar_uncropped", "url": "av"}, {"id": "banner_uncropped", "url": "ba"},
                 {"url": "sq", "width": 900, "height": 900}, {"url": "wide", "width": 2560, "height": 424}])",
            "av", "ba"},
        // Uncropped entries without a URL fall back to the shape rules.
        Case {R"([{"id": "avatar_uncropped", "url": ""}, {"url": "sq88", "width": 88, "height": 88},
                 {"url": "sq176", "width": 176, "height": 176}, {"url": "near", "width": 176, "height": 133},
                 {"url": "w1", "width": 1060, "height": 175}, {"url": "w2", "width": 1060, "height": 350},
                 {"url": "w3", "width": 1060, "height": 300}])",
            "near", "w3"},
        // 176 x 133: difference 43 is within 176 / 4 = 44; 176 x 131 is not.
        Case {R"([{"url": "a", "width": 100, "height": 100}, {"url": "b", "width": 176, "height": 131}])",
            "a", ""},
        // A 1 x 2 image is within the minimum tolerance of 1.
        Case {R"([{"url": "tiny", "width": 1, "height": 2}, {"url": "z", "width": 0, "height": 0}])", "tiny",
            ""},
        Case {R"([{"url": "exact", "width": 300, "height": 100}])", "", "exact"},
        Case {R"([])", "", ""},
    };
    for (auto const& c : cases) {
        Json value = Json::object();
        value["thumbnails"] = Json::parse(c.thumbnails);
        EXPECT_EQ(backend::ytdlp::channel_avatar(value), c.avatar) << c.thumbnails;
        EXPECT_EQ(backend::ytdlp::channel_banner(value), c.banner) << c.thumbnails;
    }
}

// The id comes from "id" or else "channel_id", the name from "title", the handle from
// "uploader_id" or else the id, and subscribers from "channel_follower_count". Verified needs JSON
// true, so "yes" gives false.
TEST(YtDlpRecords, ChannelTiesUploadsAndNeedsAnId)
{
    Json const listing = Json::parse(R"({"id": "UCabcdefghijklmnopqrstuv", "title": "Tab title",
        "uploader_id": "@who", "channel_follower_count": 12, "channel_is_verified": "yes",
        "entries": [{"id": "v1", "channel": null}, {"id": "v2", "channel": "Other", "channel_id": "UCzz"}]})");
    auto const channel = backend::ytdlp::channel_from_json(listing, "@who", lume_test::test_endpoints());
    ASSERT_TRUE(channel) << channel.error().message;
    EXPECT_EQ(channel->channel.id, "UCabcdefghijklmnopqrstuv");
    EXPECT_EQ(channel->channel.name, "Tab title");
    EXPECT_EQ(channel->channel.handle, "@who");
    EXPECT_EQ(channel->channel.seed, "UCabcdefghijklmnopqrstuv");
    EXPECT_EQ(channel->channel.subscribers, 12u);
    EXPECT_FALSE(channel->channel.verified);
    // Every upload gets the channel's id as its channel id and seed. An upload keeps its own
    // channel name only when that is a string; a null name is replaced by the channel's title.
    ASSERT_EQ(channel->uploads.size(), 2u);
    EXPECT_EQ(channel->uploads[0].channel_name, "Tab title");
    EXPECT_EQ(channel->uploads[1].channel_name, "Other");
    for (auto const& upload : channel->uploads) {
        EXPECT_EQ(upload.channel_id, "UCabcdefghijklmnopqrstuv");
        EXPECT_EQ(upload.channel_seed, "UCabcdefghijklmnopqrstuv");
        EXPECT_EQ(upload.category, "Channel");
    }

    // Without a handle the id stands in.
    auto const bare = backend::ytdlp::channel_from_json(Json::parse(R"({"channel_id": "UCq"})"), "x", {});
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->channel.handle, "UCq");

    // Without a non-empty id, or for input that is not an object, the result is an error naming
    // the reference that was asked for.
    for (auto const* text : {R"({"title": "No id", "entries": [{"id": "v1"}]})", R"({"id": ""})", "[]"}) {
        auto const missing = backend::ytdlp::channel_from_json(Json::parse(text), "@who", {});
        ASSERT_FALSE(missing) << text;
        EXPECT_EQ(missing.error().message, "yt-dlp gave no channel id for @who");
    }
}

// The id comes from the reference given, the title from "playlist_title", the owner from
// "uploader_id" and "uploader", and the picture from the first kept video. Without
// "playlist_count", the count is the number of kept entries: two here, since the empty id is
// dropped.
TEST(YtDlpRecords, PlaylistCountsAndFallbacks)
{
    auto const endpoints = lume_test::test_endpoints();
    Json const without_count = Json::parse(R"({"playlist_title": "Mix", "uploader_id": "@u", "uploader": "U",
        "entries": [{"id": "v1", "thumbnails": [{"url": "first.jpg"}]}, {"id": ""}, {"id": "v2"}]})");
    auto const contents = backend::ytdlp::playlist_from_json(without_count, "PLref", endpoints);
    EXPECT_EQ(contents.playlist.id, "PLref");
    EXPECT_EQ(contents.playlist.seed, "PLref");
    EXPECT_EQ(contents.playlist.title, "Mix");
    EXPECT_EQ(contents.playlist.channel_id, "@u");
    EXPECT_EQ(contents.playlist.channel_name, "U");
    EXPECT_EQ(contents.playlist.thumbnail_url, "first.jpg");
    EXPECT_EQ(contents.playlist.video_count, 2u);
    EXPECT_EQ(contents.playlist.video_ids, (std::vector<std::string> {"v1", "v2"}));
    ASSERT_EQ(contents.videos.size(), 2u);
    EXPECT_EQ(contents.videos[1].category, "Playlist");

    struct Case {
        const char* count;
        std::uint64_t expected;
    };
    // "playlist_count" is used only when it is a non-negative integer, even 0 with one entry
    // listed. -1, 2.0 and the string "9" fall back to the one listed entry.
    for (auto const& c :
        {Case {"0", 0}, Case {"500", 500}, Case {"-1", 1}, Case {"2.0", 1}, Case {"\"9\"", 1}}) {
        Json value = Json::parse(R"({"id": "PL", "entries": [{"id": "v"}]})");
        value["playlist_count"] = Json::parse(c.count);
        EXPECT_EQ(backend::ytdlp::playlist_from_json(value, "PL", endpoints).playlist.video_count, c.expected)
            << c.count;
    }
    // With no entries there is no thumbnail and the count is 0.
    auto const empty = backend::ytdlp::playlist_from_json(Json::parse(R"({"id": "PLe"})"), "x", endpoints);
    EXPECT_EQ(empty.playlist.thumbnail_url, "");
    EXPECT_EQ(empty.playlist.video_count, 0u);
}

// codecs joins "ext" and "vcodec" with "; ". quality is "format_note" unless that is empty, then
// "resolution". Audio is present unless "acodec" is "none" or empty.
TEST(YtDlpRecords, PlaybackSourceFields)
{
    Json value = Json::parse(R"({"url": "https://media.test/v.mp4", "width": 1280, "height": 720,
        "fps": 29.97, "format_note": "", "resolution": "1280x720", "ext": "mp4", "vcodec": "avc1.64001F",
        "acodec": "mp4a.40.2"})");
    auto const source = backend::ytdlp::playback_source_from_json(value, "vid");
    ASSERT_TRUE(source);
    EXPECT_EQ(*source,
        (backend::PlaybackSource {
            "https://media.test/v.mp4", "mp4; avc1.64001F", "1280x720", 1280, 720, true, 30}));

    struct Case {
        const char* fps;
        std::uint8_t expected;
    };
    // fps is rounded to the nearest whole number, with halves going up (2.5 gives 3), and clamped
    // to 1..255. Zero, null, negatives and the string "60" give 1.
    for (auto const& c : {Case {"29.97", 30}, Case {"0", 1}, Case {"null", 1}, Case {"1000", 255},
             Case {"-5", 1}, Case {"0.5", 1}, Case {"2.5", 3}, Case {"255.4", 255}, Case {"\"60\"", 1}}) {
        value["fps"] = Json::parse(c.fps);
        EXPECT_EQ(backend::ytdlp::playback_source_from_json(value, "vid")->fps, c.expected) << c.fps;
    }

    value["format_note"] = "720p";
    value["acodec"] = "none";
    // 8589934592 is 2^33, so the width is clamped to the largest 32-bit unsigned value.
    value["width"] = 8589934592LL;
    auto const silent = backend::ytdlp::playback_source_from_json(value, "vid");
    EXPECT_EQ(silent->quality, "720p");
    EXPECT_FALSE(silent->has_audio);
    EXPECT_EQ(silent->width, 4294967295u);
    value["acodec"] = "";
    EXPECT_FALSE(backend::ytdlp::playback_source_from_json(value, "vid")->has_audio);

    // A null url leaves nothing playable, and the error names the video id.
    value["url"] = nullptr;
    auto const none = backend::ytdlp::playback_source_from_json(value, "vid");
    ASSERT_FALSE(none);
    EXPECT_EQ(
        none.error().message, "no directly-playable https format for vid (DRM-only or extraction changed)");
}

// print_template wraps each field as %(name)j and joins the fields with tabs. printed_fields reads
// only the first line, splits it at tabs, and parses each part as JSON into the field at the same
// position.
TEST(YtDlpRecords, PrintedFieldsSplitTheFirstLine)
{
    std::array<std::string_view, 4> const fields {"id", "title", "view_count", "is_live"};
    EXPECT_EQ(backend::ytdlp::print_template(fields), "%(id)j\t%(title)j\t%(view_count)j\t%(is_live)j");

    struct Case {
        std::string output;
        const char* expected;
    };
    // A part that is not JSON, such as NA or "{oops", becomes null, and so do missing parts. Extra
    // parts are dropped, and an escaped tab inside a JSON string stays within its field.
    std::array const cases {
        Case {"\"a\"\t\"T\\tab\"\t12\tfalse\n",
            R"({"id":"a","title":"T\tab","view_count":12,"is_live":false})"},
        Case {"\"a\"\t\"T\"\n\"b\"\t\"U\"\t1\ttrue\n",
            R"({"id":"a","title":"T","view_count":null,"is_live":null})"},
        Case {"\"a\"\tNA\t{oops\ttrue", R"({"id":"a","title":null,"view_count":null,"is_live":true})"},
        Case {"", R"({"id":null,"title":null,"view_count":null,"is_live":null})"},
        Case {
            "\"a\"\t\"T\"\t1\ttrue\t\"extra\"\n", R"({"id":"a","title":"T","view_count":1,"is_live":true})"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(backend::ytdlp::printed_fields(c.output, fields).dump(), c.expected) << c.output;

    // Missing parts read as empty texts and zeros.
    model::Video const video = backend::ytdlp::video_from_json(
        backend::ytdlp::printed_fields("\"id1\"", fields), "Video", 0, lume_test::test_endpoints());
    EXPECT_EQ(video.id, "id1");
    EXPECT_EQ(video.title, "");
    EXPECT_EQ(video.views, 0u);
}

} // namespace
