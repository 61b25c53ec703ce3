// Reading a generated ~2 MB watch page and a ~2 MB comments answer with the entry readers,
// beside a plain nlohmann::json parse of the same bytes.

#include "skimmer/client/response/reader/json_document.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

using namespace skimmer::client::response;

// Each generator keeps appending until its body reaches this many bytes, then closes its brackets.
// The finished bodies therefore end slightly above 2,000,000 bytes, by at most one entry plus the
// closing text.
constexpr std::size_t target_size = 2'000'000;

std::string related_item(int i)
{
    // {0:08d} zero-pads the id to eight digits and {1:022d} pads the channel number to 22 digits
    // after "UC". Ids therefore keep a fixed width while i grows.
    return fmt::format(
        R"({{"compactVideoRenderer":{{"videoId":"rel{0:08d}","thumbnail":{{"thumbnails":[{{"url":"https://i.ytimg.com/vi/rel{0:08d}/hqdefault.jpg?sqp=-oaymwEiCKgBEF5IWvKriqkDFQgBFQAAAAAYASUAAMhCPQCAokN4AQ==","width":168,"height":94}},{{"url":"https://i.ytimg.com/vi/rel{0:08d}/hqdefault.jpg","width":336,"height":188}}]}},)"
        R"("title":{{"accessibility":{{"accessibilityData":{{"label":"Related video {0} by Channel {1} 8 minutes"}}}},"simpleText":"Related video {0} \u2014 \"quoted\" \ud83c\udfb9"}},)"
        R"("longBylineText":{{"runs":[{{"text":"Channel {1}","navigationEndpoint":{{"clickTrackingParams":"CKwBEKQwGAAiEwj","commandMetadata":{{"webCommandMetadata":{{"url":"/@channel{1}","webPageType":"WEB_PAGE_TYPE_CHANNEL","rootVe":3611,"apiUrl":"/youtubei/v1/browse"}}}},"browseEndpoint":{{"browseId":"UC{1:022d}","canonicalBaseUrl":"/@channel{1}"}}}}}}]}},)"
        R"("publishedTimeText":{{"simpleText":"{2} weeks ago"}},"viewCountText":{{"simpleText":"{3} views"}},"lengthText":{{"accessibility":{{"accessibilityData":{{"label":"8 minutes, 1 second"}}}},"simpleText":"8:01"}},)"
        R"("navigationEndpoint":{{"clickTrackingParams":"CKwBEKQwGAAiEwj","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=rel{0:08d}","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"rel{0:08d}","nofollow":true,"watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr3---sn-4g5e6nsz.googlevideo.com/initplayback?source=youtube\u0026oeis=1\u0026c=WEB"}}}}}}}}}},)"
        R"("shortBylineText":{{"runs":[{{"text":"Channel {1}"}}]}},"channelThumbnail":{{"thumbnails":[{{"url":"https://yt3.ggpht.com/ytc/c{1}=s68-c-k","width":68,"height":68}}]}},)"
        R"("ownerBadges":[{{"metadataBadgeRenderer":{{"icon":{{"iconType":"CHECK_CIRCLE_THICK"}},"style":"BADGE_STYLE_TYPE_VERIFIED","tooltip":"Verified","trackingParams":"CKwBEKQwGAAiEwj"}}}}],)"
        R"("trackingParams":"CKwBEKQwGAAiEwjx9ZmN8sqFAxU","shortViewCountText":{{"simpleText":"{3} views"}},)"
        R"("menu":{{"menuRenderer":{{"items":[{{"menuServiceItemRenderer":{{"text":{{"runs":[{{"text":"Add to queue"}}]}},"icon":{{"iconType":"ADD_TO_QUEUE_TAIL"}},"serviceEndpoint":{{"signalServiceEndpoint":{{"signal":"CLIENT_SIGNAL","actions":[{{"addToPlaylistCommand":{{"openMiniplayer":true,"videoId":"rel{0:08d}","listType":"PLAYLIST_EDIT_LIST_TYPE_QUEUE"}}}}]}}}}}}}}],"accessibility":{{"accessibilityData":{{"label":"Action menu"}}}}}}}},)"
        R"("thumbnailOverlays":[{{"thumbnailOverlayTimeStatusRenderer":{{"text":{{"simpleText":"8:01"}},"style":"DEFAULT"}}}},{{"thumbnailOverlayToggleButtonRenderer":{{"isToggled":false,"untoggledIcon":{{"iconType":"WATCH_LATER"}}}}}}]}}}})",
        i, i % 211, i % 50 + 1, i * 7919 % 10000000);
}

// One chapter marker of the same video. The time text is i / 2 minutes and (i * 31) % 60 seconds,
// and the start offset is i * 30 seconds. For example, i = 3 shows "1:33" and starts at 90
// seconds.
std::string chapter(int i)
{
    return fmt::format(
        R"({{"macroMarkersListItemRenderer":{{"title":{{"simpleText":"Chapter {0}: part of the build"}},"timeDescription":{{"simpleText":"{1}:{2:02d}"}},"thumbnail":{{"thumbnails":[{{"url":"https://i.ytimg.com/vi/tinySynth01/hqdefault_{3}.jpg?sqp=-oaymwEmCKgBEF5IWvKriqkDGQgBFQAAiEIYAdgBAeIBCggYEAIYBjgBQAE","width":168,"height":94}},{{"url":"https://i.ytimg.com/vi/tinySynth01/hqdefault_{3}.jpg","width":336,"height":188}}]}},"onTap":{{"clickTrackingParams":"CLUBEMyrARgAIhMI","commandMetadata":{{"webCommandMetadata":{{"url":"/watch?v=tinySynth01\u0026t={3}s","webPageType":"WEB_PAGE_TYPE_WATCH","rootVe":3832}}}},"watchEndpoint":{{"videoId":"tinySynth01","startTimeSeconds":{3},"watchEndpointSupportedOnesieConfig":{{"html5PlaybackOnesieConfig":{{"commonConfig":{{"url":"https://rr5---sn.googlevideo.com/initplayback"}}}}}}}}}},"trackingParams":"CLUBEMyrARgAIhMI","layout":"MACRO_MARKERS_LIST_ITEM_RENDERER_LAYOUT_VERTICAL","isHighlighted":false}}}})",
        i, i / 2, (i * 31) % 60, i * 30);
}

std::string watch_page()
{
    // The fixed head holds primary and secondary info, the comment-count header and a comments
    // continuation. It ends by opening the secondaryResults array, which the loop below fills and
    // the next append closes.
    std::string body
        = R"({"responseContext":{"visitorData":"CgtHbHh2Uk1sX3pVUSiAhbqwBjIKCgJERRIEEgAgLw%3D%3D","serviceTrackingParams":[{"service":"CSI","params":[{"key":"c","value":"WEB"}]}]},)"
          R"("contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[)"
          R"({"videoPrimaryInfoRenderer":{"title":{"runs":[{"text":"Building a tiny synth"}]},"viewCount":{"videoViewCountRenderer":{"viewCount":{"simpleText":"48,213 views"}}},"videoActions":{"menuRenderer":{"topLevelButtons":[{"segmentedLikeDislikeButtonViewModel":{"likeButtonViewModel":{"likeButtonViewModel":{"toggleButtonViewModel":{"toggleButtonViewModel":{"defaultButtonViewModel":{"buttonViewModel":{"accessibilityText":"like this video along with 1,204 other people"}}}}}}}},{"buttonViewModel":{"title":"Share"}}]}},"dateText":{"simpleText":"Mar 3, 2024"}}},)"
          R"({"videoSecondaryInfoRenderer":{"owner":{"videoOwnerRenderer":{"thumbnail":{"thumbnails":[{"url":"https://yt3.ggpht.com/a=s48","width":48,"height":48}]},"title":{"runs":[{"text":"Synth Lab","navigationEndpoint":{"browseEndpoint":{"browseId":"UCsynthlab000000000000000"}}}]},"subscriberCountText":{"simpleText":"12.3K subscribers"}}},"attributedDescription":{"content":"Parts list and notes.","commandRuns":[]}}},)"
          R"({"itemSectionRenderer":{"contents":[{"commentsEntryPointHeaderRenderer":{"commentCount":{"simpleText":"312"}}}],"sectionIdentifier":"comments-entry-point"}},)"
          R"({"itemSectionRenderer":{"contents":[{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"Eg0SC2ZpcnN0Q29tbWVudHM"}}}}],"sectionIdentifier":"comment-item-section"}}]}},)"
          R"("secondaryResults":{"secondaryResults":{"results":[)";
    // About two thirds related items, then a chapter list, then content the reader skips.
    for (int i = 0; body.size() < target_size * 2 / 3; ++i) {
        // Every entry after the first is preceded by a comma, so the array stays valid JSON
        // however many entries the size check lets in.
        if (i > 0) {
            body += ',';
        }
        // Entries at i = 17, 57, 97 and so on (every 40th) are a compactVideoRenderer with only a
        // placeholder id and an empty thumbnail. The reader thus meets incomplete entries among
        // the complete ones.
        body += i % 40 == 17 ? R"({"compactVideoRenderer":{"videoId":"broken","thumbnail":{}}})"
                             : related_item(i);
    }
    // This closes the related array and its containers, adds a continuation and the current video,
    // and opens engagementPanels. The comments panel comes first and the chapters panel second,
    // which is why BM_WatchFullRead looks for chapters at index 1. The chapters' contents array is
    // left open.
    body
        += R"(],"continuations":[{"nextContinuationData":{"continuation":"bmV4dFJlbGF0ZWQ"}}]}}}},)"
           R"("currentVideoEndpoint":{"watchEndpoint":{"videoId":"tinySynth01"}},"engagementPanels":[)"
           R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-comments-section","header":{"engagementPanelTitleHeaderRenderer":{"menu":{"sortFilterSubMenuRenderer":{"subMenuItems":[{"serviceEndpoint":{"continuationCommand":{"token":"dG9w"}}},{"serviceEndpoint":{"continuationCommand":{"token":"bmV3"}}}]}}}}}},)"
           R"({"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-macro-markers-description-chapters","content":{"macroMarkersListRenderer":{"contents":[)";
    // Chapters fill the body from two thirds up to five sixths of the target, that is up to
    // 1,666,666 bytes, or roughly 333 KB of markers.
    for (int i = 0; body.size() < target_size * 5 / 6; ++i) {
        if (i > 0) {
            body += ',';
        }
        body += chapter(i);
    }
    // This closes the chapters list and its panel, then opens the items array of a third panel.
    // That array takes the last sixth.
    body
        += R"(]}}}},{"engagementPanelSectionListRenderer":{"targetId":"engagement-panel-structured-description","content":{"structuredDescriptionContentRenderer":{"items":[)";
    // The filler reuses related_item from i = 0, so its ids repeat those already listed under
    // secondaryResults.
    for (int i = 0; body.size() < target_size; ++i) {
        if (i > 0) {
            body += ',';
        }
        body += related_item(i);
    }
    // The closing text closes, in order, the items array, the three objects around it, the panel
    // element, the engagementPanels array and the root object.
    body += "]}}}}]}";
    return body;
}

// One comment thread. Thread 0 is marked as the pinned comment.
std::string comment_thread(int i)
{
    // Threads 3, 13, 23 and so on (every tenth) are old-style: all their fields sit inline, with a
    // vote count of i * 13 % 997. They have no entity mutations.
    if (i % 10 == 3) {
        return fmt::format(
            R"({{"commentThreadRenderer":{{"comment":{{"commentRenderer":{{"authorText":{{"simpleText":"@old{0}"}},"authorThumbnail":{{"thumbnails":[{{"url":"https://yt3.ggpht.com/old{0}=s48","width":48,"height":48}}]}},"authorEndpoint":{{"browseEndpoint":{{"browseId":"UCold{0:019d}","canonicalBaseUrl":"/@old{0}"}}}},"contentText":{{"runs":[{{"text":"Old-style comment {0} with a link "}},{{"text":"1:05","navigationEndpoint":{{"watchEndpoint":{{"videoId":"tinySynth01","startTimeSeconds":65}}}}}}]}},"publishedTimeText":{{"runs":[{{"text":"2 months ago"}}]}},"commentId":"UgxOld{0}","authorIsChannelOwner":false,"voteCount":{{"simpleText":"{1}"}},"replyCount":2,"actionButtons":{{"commentActionButtonsRenderer":{{"creatorHeart":{{"creatorHeartRenderer":{{"isHearted":false}}}}}}}},"isLiked":false,"trackingParams":"CKUBEMJ1GAAiEwj"}}}},"renderingPriority":"RENDERING_PRIORITY_UNKNOWN","isModeratedElqComment":false}}}})",
            i, i * 13 % 997);
    }
    // A new-style thread holds only keys (ckey, skey, tkey, shkey and others, each suffixed with
    // i). Its text, author and toolbar live in the mutations that comment_mutations(i) writes
    // under the same keys.
    return fmt::format(
        R"({{"commentThreadRenderer":{{"replies":{{"commentRepliesRenderer":{{"contents":[{{"continuationItemRenderer":{{"button":{{"buttonRenderer":{{"text":{{"runs":[{{"text":"Show more replies"}}]}},"command":{{"continuationCommand":{{"token":"cmVwbGllcy{0}"}}}}}}}}}}}}],"viewReplies":{{"buttonRenderer":{{"text":{{"runs":[{{"text":"3 replies"}}]}},"icon":{{"iconType":"ARROW_DROP_DOWN"}}}}}},"targetId":"comment-replies-item-Ugx{0}"}}}},"trackingParams":"CJwBEMJ1GAAiEwj","renderingPriority":"{1}","isModeratedElqComment":false,"commentViewModel":{{"commentViewModel":{{"commentId":"Ugx{0}","commentKey":"ckey{0}","commentSurfaceKey":"skey{0}","toolbarStateKey":"tkey{0}","sharedKey":"shkey{0}","pinnedText":"","inlineRepliesKey":"ikey{0}","rendererContext":{{"loggingContext":{{"loggingDirectives":{{"trackingParams":"CJwBEMJ1GAAiEwj","visibility":{{"types":"12"}}}}}}}}}}}}}}}})",
        i, i == 0 ? "RENDERING_PRIORITY_PINNED_COMMENT" : "RENDERING_PRIORITY_UNKNOWN");
}

// There are four mutations per new-style comment: the comment entity, its surface, its toolbar
// state and its shared entity. {1} is i % 30 + 1 days and {2} is i * 37 % 5000 likes. For example,
// i = 4 gives "5 days ago" and 148 likes.
std::string comment_mutations(int i)
{
    return fmt::format(
        R"({{"entityKey":"ckey{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"commentEntityPayload":{{"key":"ckey{0}","properties":{{"commentId":"Ugx{0}","content":{{"content":"New-style comment number {0}: the filter section was great \u2014 thanks! \ud83d\udc4d","commandRuns":[{{"startIndex":0,"length":9,"onTap":{{"innertubeCommand":{{"urlEndpoint":{{"url":"https://example.org/{0}"}}}}}}}}],"styleRuns":[{{"startIndex":0,"length":9,"weightLabel":"FONT_WEIGHT_MEDIUM"}}]}},"publishedTime":"{1} days ago","replyLevel":0,"authorButtonA11y":"@user{0}","toolbarStateKey":"tkey{0}","translateButtonEntityKey":"trkey{0}"}},"author":{{"channelId":"UCuser{0:018d}","displayName":"@user{0}","avatarThumbnailUrl":"https://yt3.ggpht.com/u{0}=s88","isVerified":false,"isCurrentUser":false,"isCreator":false,"isArtist":false}},"toolbar":{{"likeCountLiked":"{2}","likeCountNotliked":"{2}","replyCount":"3","heartActiveTooltip":"","likeCountA11y":"{2} likes","creatorThumbnailUrl":"https://yt3.ggpht.com/c=s88","engagementToolbarStyle":{{"value":"ENGAGEMENT_TOOLBAR_STYLE_VALUE_DEFAULT"}}}},"avatar":{{"image":{{"sources":[{{"url":"https://yt3.ggpht.com/u{0}=s88","width":88,"height":88}}]}},"avatarImageSize":"AVATAR_SIZE_M","endpoint":{{"innertubeCommand":{{"browseEndpoint":{{"browseId":"UCuser{0:018d}"}}}}}}}}}}}}}},)"
        R"({{"entityKey":"skey{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"commentSurfaceEntityPayload":{{"key":"skey{0}","publishedTimeCommand":{{"innertubeCommand":{{"watchEndpoint":{{"videoId":"tinySynth01"}}}}}},"authorCommentDisabled":false}}}}}},)"
        R"({{"entityKey":"tkey{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"engagementToolbarStateEntityPayload":{{"key":"tkey{0}","likeState":"TOOLBAR_LIKE_STATE_INDIFFERENT","heartState":"TOOLBAR_HEART_STATE_UNHEARTED"}}}}}},)"
        R"({{"entityKey":"shkey{0}","type":"ENTITY_MUTATION_TYPE_REPLACE","payload":{{"commentSharedEntityPayload":{{"key":"shkey{0}","commentId":"Ugx{0}","author":{{"channelId":"UCuser{0:018d}"}}}}}}}})",
        i, i % 30 + 1, i * 37 % 5000);
}

// Threads and mutations are built side by side, one step per i, so that each can later be spliced
// into its own array of the answer.
std::string comments_answer()
{
    // The threads take about a third of the bytes, their entity mutations the rest.
    std::string threads;
    std::string mutations;
    // The loop stops on the combined size of both strings. The wrapper text added below puts the
    // answer slightly past the target.
    for (int i = 0; threads.size() + mutations.size() < target_size; ++i) {
        if (i > 0) {
            threads += ',';
            mutations += ',';
        }
        threads += comment_thread(i);
        // An old-style thread index gets a single stub mutation whose key no thread refers to. The
        // mutations array therefore holds four entries per new-style comment and one per old-style
        // comment.
        mutations += i % 10 == 3 ? std::string(R"({"entityKey":"unused)") + std::to_string(i) + R"("})"
                                 : comment_mutations(i);
    }
    // The threads are followed by a continuation item inside continuationItems, and the mutations
    // go into the entityBatchUpdate of frameworkUpdates.
    return R"({"responseContext":{"visitorData":"CgtjWmFBb0dEbGh6RSi8hbqwBjIKCgJERRIEEgAgMQ%3D%3D"},"onResponseReceivedEndpoints":[{"reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[)"
        + threads
        + R"(,{"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"bmV4dA"}}}}]}}],"frameworkUpdates":{"entityBatchUpdate":{"mutations":[)"
        + mutations + R"(],"timestamp":{"seconds":"1718000000","nanos":1}}}})";
}

// The function-local static builds the page once, on first use, and every later call returns the
// same string. Each benchmark fetches it before its timed loop, so generation stays out of the
// measured time.
const std::string& watch_body()
{
    static const std::string body = watch_page();
    return body;
}

// Like watch_body, this builds once and is shared by both comments benchmarks, which therefore
// parse identical bytes.
const std::string& comments_body()
{
    static const std::string body = comments_answer();
    return body;
}

// This is the baseline: a full nlohmann::json tree of the same bytes each iteration. Because the
// tree is destroyed at the end of each iteration, freeing it is timed as well.
void nlohmann_parse(benchmark::State& state, const std::string& body)
{
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(parsed);
    }
    // Reporting iterations times size lets the benchmark library show throughput in bytes per
    // second beside the time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["bytes"] = static_cast<double>(body.size());
}

void BM_WatchNlohmannParse(benchmark::State& state)
{
    nlohmann_parse(state, watch_body());
}

// Each iteration runs the entry reader over the whole page. The two counters are taken from the
// last read and show how many related entries and chapters it returned.
void BM_WatchFullRead(benchmark::State& state)
{
    const std::string& body = watch_body();
    std::size_t related = 0;
    std::size_t chapters = 0;
    for (auto _ : state) {
        // The string_view points into the static body, which outlives every read.
        auto read = video_details::VideoDetails::deserialize(std::string_view(body));
        // On a failed read, the error text is reported through SkipWithError and the loop is left,
        // so no counters are set.
        if (!read) {
            state.SkipWithError(read.error().to_string().c_str());
            return;
        }
        related = read->contents->two_column_watch_next_results.secondary_results->secondary_results.results
                      ->items.size();
        // Index 1 is the chapters panel written second in engagementPanels. at throws if fewer
        // than two panels were read, and std::get throws if that panel was read as another
        // alternative.
        const auto& panel = read->engagement_panels.items.at(1).engagement_panel_section_list_renderer.value;
        chapters = std::get<
            video_details::EngagementPanelRenderer::EngagementPanelMacroMarkersDescriptionChapters>(panel)
                       .content.macro_markers_list_renderer.contents.items.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["related"] = static_cast<double>(related);
    state.counters["chapters"] = static_cast<double>(chapters);
    state.counters["bytes"] = static_cast<double>(body.size());
}

void BM_CommentsNlohmannParse(benchmark::State& state)
{
    nlohmann_parse(state, comments_body());
}

// This mirrors BM_WatchFullRead for the comments answer. It counts the continuation items of the
// first endpoint and the entity mutations from the last read.
void BM_CommentsFullRead(benchmark::State& state)
{
    const std::string& body = comments_body();
    std::size_t items = 0;
    std::size_t payloads = 0;
    for (auto _ : state) {
        auto read = video_details::VideoComments::deserialize(std::string_view(body));
        if (!read) {
            state.SkipWithError(read.error().to_string().c_str());
            return;
        }
        // The first received endpoint is the one that holds the threads and the trailing
        // continuation item.
        items = read->on_response_received_endpoints.items.at(0)
                    .append_continuation_items_action.continuation_items.items.size();
        // framework_updates is dereferenced without a check, so a read without it would not reach
        // this counter safely; this answer always includes it.
        payloads = read->framework_updates->entity_batch_update.mutations.items.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["items"] = static_cast<double>(items);
    state.counters["payloads"] = static_cast<double>(payloads);
    state.counters["bytes"] = static_cast<double>(body.size());
}

} // namespace

// Each reader benchmark sits beside an nlohmann parse of the same body, and all four report
// milliseconds so their times compare directly.
BENCHMARK(BM_WatchNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WatchFullRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentsNlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommentsFullRead)->Unit(benchmark::kMillisecond);
