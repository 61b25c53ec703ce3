// Reading a ~2 MB search-like answer with the response readers, beside a plain
// nlohmann::json parse of the same bytes.

#include "skimmer/client/response/parts/channel_badge.hpp"
#include "skimmer/client/response/parts/response_context.hpp"
#include "skimmer/client/response/parts/thumbnails.hpp"
#include "skimmer/client/response/reader/json_document.hpp"
#include "skimmer/client/response/reader/keyed_enum.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/text/attributed_text.hpp"
#include "skimmer/client/response/text/rich_text.hpp"
#include "skimmer/client/response/text/text.hpp"
#include "skimmer/client/response/text/url_endpoint.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace skimmer::client::response;
namespace text = skimmer::client::response::text;

// A video item as a list reader would take it: most of what the service sends is skipped.
struct Video {
    // Required: an item without "videoId" makes Video::deserialize return an error. The generated
    // answer includes such items to exercise this.
    std::string video_id;
    // Read from the "thumbnail" key through default_field, while video_id uses required_field.
    Thumbnails thumbnail;
    std::string title;
    // The generated items carry "ownerText" as a runs array, so this field goes through
    // text::rich_text. Title and view count go through text::plain_text instead.
    text::TextComponents owner_text;
    std::vector<ChannelBadge> owner_badges;
    // The only optional_field here. Each generated item sends "lengthText" with both an
    // accessibility label and a simpleText.
    std::optional<std::string> length_text;
    std::string view_count_text;
    // Required, so an item that lacks "navigationEndpoint" fails in the same way as one without
    // videoId.
    url_endpoint::NavigationEndpoint navigation_endpoint;
    // The JSON under "channelThumbnailSupportedRenderers" wraps the thumbnails in a
    // channelThumbnailWithLinkRenderer object, which is why this field is a ThumbnailsWrap and not
    // plain Thumbnails.
    ThumbnailsWrap channel_thumbnail;
    // Read from "attributedDescription", whose content string comes with commandRuns and
    // styleRuns, through AttributedText::deserialize_as rather than a default reader for the
    // member type.
    text::TextComponents description;

    // Only the keys named in the layout are mapped. Keys such as longBylineText, badges, menu and
    // avatar are present in every generated item but have no field here.
    static std::expected<Video, ReadError> deserialize(JsonValue value)
    {
        // Because the layout is a static constexpr, it is built once for all calls. Each entry
        // ties a member pointer, an optional reader and the JSON key that feeds it.
        static constexpr auto layout = record_layout<Video>("Video",
            required_field<&Video::video_id>("videoId"), default_field<&Video::thumbnail>("thumbnail"),
            required_field<&Video::title, text::plain_text>("title"),
            default_field<&Video::owner_text, text::rich_text>("ownerText"),
            default_field<&Video::owner_badges, silent_list<ChannelBadge>>("ownerBadges"),
            optional_field<&Video::length_text, text::plain_text>("lengthText"),
            default_field<&Video::view_count_text, text::plain_text>("viewCountText"),
            required_field<&Video::navigation_endpoint>("navigationEndpoint"),
            default_field<&Video::channel_thumbnail>("channelThumbnailSupportedRenderers"),
            default_field<&Video::description, text::AttributedText::deserialize_as>(
                "attributedDescription"));
        return layout.read(value);
    }
};

// One entry of the items array. It is keyed by its single top-level property name.
struct Item {
    // Empty marker stored for any item whose key is not "videoRenderer", such as the generated
    // shelfRenderer entries.
    struct Other { };
    std::variant<Video, Other> value;

    static std::expected<Item, ReadError> deserialize(JsonValue value)
    {
        // The unary plus turns the captureless lambda into a plain function pointer, which can be
        // kept in the constexpr layout as the catch-all builder.
        static constexpr auto layout = keyed_enum_with_catch_all<Item>(
            +[] { return Item {Other {}}; }, keyed_variant<Item, Video>("videoRenderer"));
        return layout.read(value);
    }
};

struct Answer {
    ResponseContext response_context;
    // The JSON carries this number as a string ("1234567"), so it is read through
    // integer_text<std::uint64_t> rather than as a JSON number.
    std::optional<std::uint64_t> estimated_results;
    // LenientList exposes both the read items and a list of warnings, and BM_SkimmerFullRead
    // reports the size of each.
    LenientList<Item> items;

    static std::expected<Answer, ReadError> deserialize(JsonValue value)
    {
        static constexpr auto layout
            = record_layout<Answer>("Answer", required_field<&Answer::response_context>("responseContext"),
                optional_field<&Answer::estimated_results, integer_text<std::uint64_t>>("estimatedResults"),
                required_field<&Answer::items>("items"));
        return layout.read(value);
    }
};

// Builds one videoRenderer object. {0} is i, zero-padded to 8 digits inside ids. {1} is i % 997,
// the channel number, padded to 22 digits after "UC". {2} is i % 30 + 1 days. {3} is i * 7919 %
// 10000000 views. For i = 5 this gives "vid00000005", channel 5, "6 days ago" and "39595 views".
std::string video_item(int i)
{
    // The doubled braces are fmt escapes for literal JSON braces. Only the single-brace {n} fields
    // are replaced.
    return fmt::format(
        R"({{"videoRenderer":{{"videoId":"vid{0:08d}","thumbnail":{{"thumbnails":[{{"url":"https://i.ytimg.com/vi/vid{0:08d}/hq720.jpg?sqp=-oaymwEcCOgCEMoBSFXyq4qpAw4IARUAAIhCGAFwAcABBg==\u0026rs=AOn4CLC","width":360,"height":202}},{{"url":"https://i.ytimg.com/vi/vid{0:08d}/hq720.jpg","width":720,"height":404}}]}},)"
        R"("title":{{"runs":[{{"text":"Video number {0} \u2014 a title with \"quotes\" and emoji \ud83c\udfb5"}}],"accessibility":{{"accessibilityData":{{"label":"Video number {0} by Channel {1} 12 minutes"}}}}}},)"
        R"("longBylineText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"clickTrackingParams":"CLgBENwwGAAiEwj","commandMetadata":{{"webCommandMetadata":{{"url":"/@channel{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}}}},"browseEndpoint":{{"browseId":"UC{1:022d}","canonicalBaseUrl":"/@channel{1}"}}}}}}]}},)"
        R"("publishedTimeText":{{"simpleText":"{2} days ago"}},"lengthText":{{"accessibility":{{"accessibilityData":{{"label":"12 minutes, 3 seconds"}}}},"simpleText":"12:03"}},)"
        R"("viewCountText":{{"simpleText":"{3} views"}},)"
        R"("navigationEndpoint":{{"clickTrackingParams":"CLgBENwwGAAiEwjN","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=vid{0:08d}","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"vid{0:08d}","params":"qgMHc2VhcmNoIA==","playerParams":"8AEB","watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr5---sn-4g5e6nsz.googlevideo.com/initplayback?source=youtube\u0026oeis=1\u0026c=WEB\u0026oad=3200\u0026ovd=3200"}}}}}}}}}},)"
        R"("badges":[{{"metadataBadgeRenderer":{{"style":"BADGE_STYLE_TYPE_SIMPLE","label":"New","trackingParams":"CLgBENwwGAAiEwjN"}}}}],)"
        R"("ownerBadges":[{{"metadataBadgeRenderer":{{"icon":{{"iconType":"CHECK_CIRCLE_THICK"}},"style":"BADGE_STYLE_TYPE_VERIFIED","tooltip":"Verified","trackingParams":"CLgBENwwGAAiEwjN","accessibilityData":{{"label":"Verified"}}}}}}],)"
        R"("ownerText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"commandMetadata":{{"webCommandMetadata":{{"url":"/@channel{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL"}}}},"browseEndpoint":{{"browseId":"UC{1:022d}","canonicalBaseUrl":"/@channel{1}"}}}}}}]}},)"
        R"("trackingParams":"CLgBENwwGAAiEwjNnZaH8sqFAxUUVUEAHcjgDaNAsKrKxcTk9MjiAQ==","showActionMenu":false,)"
        R"("menu":{{"menuRenderer":{{"items":[{{"menuServiceItemRenderer":{{"text":{{"runs":[{{"text":"Add to queue"}}]}},"icon":{{"iconType":"ADD_TO_QUEUE_TAIL"}},"serviceEndpoint":{{"clickTrackingParams":"CM0BEP6YBBgNIhMI","commandMetadata":{{"webCommandMetadata":{{"sendPost":true}}}},"signalServiceEndpoint":{{"signal":"CLIENT_SIGNAL","actions":[{{"clickTrackingParams":"CM0BEP6YBBgNIhMI","addToPlaylistCommand":{{"openMiniplayer":true,"videoId":"vid{0:08d}","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE","onCreateListCommand":{{"clickTrackingParams":"CM0BEP6YBBgNIhMI","commandMetadata":{{"webCommandMetadata":{{"sendPost":true,"apiUrl":"/youtubei/v1/playlist/create"}}}},"createPlaylistServiceEndpoint":{{"videoIds":["vid{0:08d}"],"params":"CAQ%3D"}}}},"videoIds":["vid{0:08d}"]}}}}]}}}},"trackingParams":"CM0BEP6YBBgNIhMI"}}}}],"trackingParams":"CM0BEP6YBBgNIhMI","accessibility":{{"accessibilityData":{{"label":"Action menu"}}}}}}}},)"
        R"("channelThumbnailSupportedRenderers":{{"channelThumbnailWithLinkRenderer":{{"thumbnail":{{"thumbnails":[{{"url":"https://yt3.ggpht.com/ytc/channel{1}=s68-c-k-c0x00ffffff-no-rj","width":68,"height":68}}]}}}}}},)"
        R"("attributedDescription":{{"content":"In this video we look at item {0}. Follow https://example.org/{0} for more \u2014 thanks!","commandRuns":[{{"startIndex":40,"length":23,"onTap":{{"innertubeCommand":{{"urlEndpoint":{{"url":"https://example.org/{0}"}}}}}}}}],"styleRuns":[{{"startIndex":0,"length":13,"weightLabel":"FONT_WEIGHT_MEDIUM"}}]}},)"
        R"("searchVideoResultEntityKey":"EgtkUXc0dzlXZ1hjUSDnAigB","avatar":{{"decoratedAvatarViewModel":{{"avatar":{{"avatarViewModel":{{"image":{{"sources":[{{"url":"https://yt3.ggpht.com/a","width":68,"height":68}}]}},"avatarImageSize":"AVATAR_SIZE_M"}}}},"a11yLabel":"Go to channel"}}}}}}}})",
        i, i % 997, i % 30 + 1, i * 7919 % 10000000);
}

// Keeps adding items while the body is under 2,000,000 bytes. The item that crosses the limit is
// still added, so the result ends somewhat above 2 MB.
std::string generated_answer()
{
    std::string body
        = R"({"responseContext":{"visitorData":"CgtFQmxiVjB0VGJZNCiI4r2wBjIKCgJERRIEEgAgEw%3D%3D","serviceTrackingParams":[{"service":"CSI","params":[{"key":"c","value":"WEB"}]}]},"estimatedResults":"1234567","items":[)";
    for (int i = 0; body.size() < 2'000'000; ++i) {
        // A comma goes before every element except the first, so the array stays valid JSON.
        if (i > 0) {
            body += ',';
        }
        // For i = 7, 27, 47 and so on, a shelf is added that Item maps to Other.
        if (i % 20 == 7) {
            body
                += R"({"shelfRenderer":{"title":{"simpleText":"People also watched"},"content":{"verticalListRenderer":{"items":[]}}}})";
        } else if (i % 50 == 13) {
            body += R"({"videoRenderer":{"thumbnail":{"thumbnails":[]},"title":{"simpleText":"no id"}}})";
        } else {
            body += video_item(i);
        }
    }
    // Closes the items array and the root object opened in the initial string.
    body += "]}";
    return body;
}

const std::string& answer()
{
    // The function-local static builds the body once, on the first call. The benchmarks call this
    // before their timing loops, so the time spent generating the body is never measured.
    static const std::string body = generated_answer();
    return body;
}

// Baseline: a full nlohmann DOM parse of the same bytes, with no mapping.
void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& body = answer();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(parsed);
    }
    // Bytes per iteration times iterations lets the library report throughput next to the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// Only JsonDocument::parse, with no layouts applied. This separates parse cost from the reading
// done in BM_SkimmerFullRead.
void BM_SkimmerParseOnly(benchmark::State& state)
{
    const std::string& body = answer();
    for (auto _ : state) {
        auto document = JsonDocument::parse(body);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

void BM_SkimmerFullRead(benchmark::State& state)
{
    const std::string& body = answer();
    std::size_t items = 0;
    std::size_t warnings = 0;
    for (auto _ : state) {
        auto read = read_response<Answer>(body);
        // When the read fails, the benchmark is skipped with the read error's text. Returning at
        // once leaves the loop and sets no byte count or counters.
        if (!read) {
            state.SkipWithError(read.error().to_string().c_str());
            return;
        }
        // The values are overwritten on every pass. Since the input never changes, the last pass's
        // counts hold for every pass.
        items = read->items.items.size();
        warnings = read->items.warnings.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    // Item and warning counts let each run show that shelves and id-less videos were handled. The
    // body size shows how big the input actually was.
    state.counters["items"] = static_cast<double>(items);
    state.counters["warnings"] = static_cast<double>(warnings);
    state.counters["bytes"] = static_cast<double>(body.size());
}

} // namespace

// All three are reported in milliseconds so that the parse-only, full-read and baseline times can
// be compared directly.
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkimmerParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkimmerFullRead)->Unit(benchmark::kMillisecond);
