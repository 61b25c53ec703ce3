// A ~2 MB search answer read with the search reader and mapped to the client's
// records, beside a plain nlohmann::json parse of the same bytes.

#include "skimmer/client/mapper/list_mapper.hpp"
#include "skimmer/client/response/search.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Builds one videoRenderer object with fmt. Doubled braces are literal. {0} is i, padded to 8
// digits in ids. {1} is i % 997, padded to 22 digits after "UC". {2} is i % 30 + 1. {3} is i *
// 7919 % 10000000. For i = 3 this gives "vid00000003", channel 3, "4 days ago" and "23757 views".
std::string video_item(int i)
{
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

// The items go in the first itemSectionRenderer, nested under contents,
// twoColumnSearchResultsRenderer, primaryContents and sectionListRenderer. That nesting must match
// what Search::deserialize walks.
std::string generated_answer()
{
    std::string body
        = R"({"responseContext":{"visitorData":"CgtFQmxiVjB0VGJZNCiI4r2wBjIKCgJERRIEEgAgEw%3D%3D"},"estimatedResults":"1234567",)"
          R"("contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)";
    // Adds items while the body is under 2,000,000 bytes, so the item that crosses the limit is
    // still included.
    for (int i = 0; body.size() < 2'000'000; ++i) {
        if (i > 0) {
            body += ',';
        }
        // Every twentieth element, starting at i = 7, is a shelf instead of a video. No item here
        // lacks a videoId.
        if (i % 20 == 7) {
            body
                += R"({"shelfRenderer":{"title":{"simpleText":"People also watched"},"content":{"verticalListRenderer":{"items":[]}}}})";
        } else {
            body += video_item(i);
        }
    }
    // Closes the item section, then adds a second section entry holding a
    // continuationItemRenderer. Then it closes the section list, both renderer wrappers,
    // "contents" and the root: one bracket followed by five braces.
    body
        += R"(]}},{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"EpsDEgVyaWNr"}}}}]}}}}})";
    return body;
}

const std::string& answer()
{
    // The static builds the body once, on the first call, which comes before any timing loop. The
    // generation cost therefore stays outside the measurement.
    static const std::string body = generated_answer();
    return body;
}

// Baseline: a plain nlohmann DOM parse of the same bytes.
void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& body = answer();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// Times the read and the mapping together. Each pass runs Search::deserialize and then map_search
// on its result.
void BM_SearchReadAndMap(benchmark::State& state)
{
    const std::string& body = answer();
    std::size_t items = 0;
    for (auto _ : state) {
        auto read = skimmer::client::response::search::Search::deserialize(std::string_view(body));
        // On a read error the benchmark is skipped with the error text and returns, so no
        // throughput or counters are recorded.
        if (!read) {
            state.SkipWithError(read.error().to_string().c_str());
            return;
        }
        // The second argument to map_search is given as std::nullopt.
        auto mapped = skimmer::client::mapper::map_search(*read, std::nullopt);
        // Overwritten on every pass. Since the input is fixed, the count is the same for each
        // pass.
        items = mapped.result.items.size();
        benchmark::DoNotOptimize(mapped);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["items"] = static_cast<double>(items);
    state.counters["bytes"] = static_cast<double>(body.size());
}

} // namespace

// Both benchmarks are reported in milliseconds, so the read-and-map time sits next to the plain
// parse time.
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchReadAndMap)->Unit(benchmark::kMillisecond);
