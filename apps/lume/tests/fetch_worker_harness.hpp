/*
 * Scripted backends and reply helpers for the fetch worker tests. `BackendScript` holds one table
 * per backend method, keyed by that method's argument. `TableBackend` answers each call with a
 * copy of the matching entry, or with a "no entry" error. `scripted_setup` wraps two optional
 * scripts into a `BackendFactory` and points the community endpoints at a closed port. `summary`
 * renders each reply alternative as one line, and `replies_through`, `replies_through_all`,
 * `by_lane` and `summaries` turn the worker's reply channel into such lines for comparison.
 */
#pragma once

#include "fetch/fetch_worker.hpp"
#include "fetch/live_catalogue.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lume_test {

using backend::Answer;
using backend::BackendError;
using backend::BackendResult;

// Only the id and the channel fields are set; every other `model::Video` field keeps its default.
inline model::Video video(
    std::string id, std::string channel_id = {}, std::string channel_name = {}, std::string avatar = {})
{
    model::Video made;
    made.id = std::move(id);
    made.channel_id = std::move(channel_id);
    made.channel_name = std::move(channel_name);
    made.channel_avatar_url = std::move(avatar);
    return made;
}

// Each id becomes a bare video with no channel or avatar, wrapped as the `Videos` alternative, so
// a table entry can be written as `videos({"a", "b"})`.
inline BackendResult videos(std::vector<std::string> ids)
{
    BackendResult::Videos list;
    for (std::string& id : ids) {
        list.videos.push_back(video(std::move(id)));
    }
    return list;
}

// What a table backend answers; anything not in a table fails with "no entry".
struct BackendScript {
    std::string name = "table";
    // The transparent `std::less<>` lets `lookup` call `find` with a `std::string_view` without
    // building a `std::string` key.
    std::map<std::string, Answer<BackendResult>, std::less<>> search;
    std::map<std::string, Answer<BackendResult>, std::less<>> video;
    std::map<std::string, Answer<BackendResult>, std::less<>> channel;
    std::map<std::string, Answer<BackendResult>, std::less<>> related;
    // Trending takes no argument, so it is a single optional answer; while it is empty,
    // `trending()` fails with "no entry".
    std::optional<Answer<BackendResult>> trending;
    std::map<std::string, Answer<BackendResult>, std::less<>> popular;
    std::map<std::string, Answer<std::vector<model::Comment>>, std::less<>> comments;
    std::map<std::string, Answer<backend::PlaylistContents>, std::less<>> playlist;
    std::map<std::string, Answer<backend::PlaybackSource>, std::less<>> source;
    // These two tables hold `std::expected` values rather than `Answer`, matching the return types
    // of the `LiveCatalogue` methods that read them.
    std::map<std::string, std::expected<api::SearchItems, BackendError>, std::less<>> search_items;
    std::map<std::string, std::expected<backend::PlaylistContents, BackendError>, std::less<>> live_playlist;
    // Counts `playlist` calls, so that a test can see how far the worker got.
    std::shared_ptr<std::atomic<int>> playlist_calls = std::make_shared<std::atomic<int>>(0);
    // Counts `video` calls, and runs before each answer: a test may hold it there.
    std::shared_ptr<std::atomic<int>> video_calls = std::make_shared<std::atomic<int>>(0);
    // Called on the worker's thread with the requested id, after `video_calls` has been
    // incremented and before the table lookup. Tests may block inside it to hold the worker
    // mid-request.
    std::function<void(std::string_view)> before_video;
};

// A backend answering from a script; it stands in for the live backend as well.
class TableBackend final : public api::LiveCatalogue {
public:
    // The script is copied in. The counters are `shared_ptr`s, so every copy made by the factory
    // lambdas and by this constructor still updates the count the test holds.
    explicit TableBackend(BackendScript script)
        : script_(std::move(script))
    { }

    // The view points into `script_`, so it stays valid only while this backend lives.
    [[nodiscard]] std::string_view name() const override { return script_.name; }
    [[nodiscard]] Answer<BackendResult> search(std::string_view query) const override
    {
        return lookup(script_.search, query);
    }
    [[nodiscard]] Answer<BackendResult> video(std::string_view id) const override
    {
        ++*script_.video_calls;
        if (script_.before_video) {
            script_.before_video(id);
        }
        return lookup(script_.video, id);
    }
    [[nodiscard]] Answer<BackendResult> channel(std::string_view reference) const override
    {
        return lookup(script_.channel, reference);
    }
    [[nodiscard]] Answer<BackendResult> related(std::string_view id) const override
    {
        return lookup(script_.related, id);
    }
    [[nodiscard]] Answer<BackendResult> trending() const override
    {
        // An unset `trending` entry gives the same "no entry" error as a missing key in the other
        // tables.
        return script_.trending.value_or(std::unexpected(BackendError {"no entry"}));
    }
    [[nodiscard]] Answer<BackendResult> popular_search(std::string_view topic) const override
    {
        return lookup(script_.popular, topic);
    }
    [[nodiscard]] Answer<std::vector<model::Comment>> comments(std::string_view id) const override
    {
        return lookup(script_.comments, id);
    }
    [[nodiscard]] Answer<backend::PlaylistContents> playlist(std::string_view reference) const override
    {
        // Counted before the lookup, so an id missing from the table still counts as a call.
        ++*script_.playlist_calls;
        return lookup(script_.playlist, reference);
    }
    [[nodiscard]] Answer<backend::PlaybackSource> resolve_source(std::string_view id) const override
    {
        return lookup(script_.source, id);
    }
    [[nodiscard]] std::expected<api::SearchItems, BackendError> search_items(
        std::string_view query) const override
    {
        return lookup(script_.search_items, query);
    }
    [[nodiscard]] std::expected<backend::PlaylistContents, BackendError> fetch_playlist(
        std::string_view id) const override
    {
        return lookup(script_.live_playlist, id);
    }

private:
    // One helper serves both `Answer` and `std::expected` tables: a hit returns a copy of the
    // stored value, and a miss converts `std::unexpected` into the table's mapped type.
    template<class Table> static typename Table::mapped_type lookup(const Table& table, std::string_view key)
    {
        const auto found = table.find(key);
        return found == table.end() ? std::unexpected(BackendError {"no entry"}) : found->second;
    }

    BackendScript script_;
};

// A worker setup whose yt-dlp probe and live backend answer from scripts; a missing script
// makes that backend fail to build.
// Every service address points at a closed loopback port and there are no proxy instances,
// so nothing leaves the machine unless a test points an address at its own server.
inline api::FetchWorkerSetup scripted_setup(
    std::optional<BackendScript> primary, std::optional<BackendScript> live)
{
    model::ServiceEndpoints endpoints;
    endpoints.sponsorblock = "http://127.0.0.1:9";
    endpoints.dearrow_thumbnails = "http://127.0.0.1:9";
    endpoints.return_youtube_dislike = "http://127.0.0.1:9";
    // With no instances, stream resolution has nowhere to fetch from, which is why tests expect
    // the "no Invidious instance served bytes" note.
    endpoints.invidious_instances.clear();
    api::BackendFactory factory {
        .probe_yt_dlp = [primary]() -> Answer<std::unique_ptr<backend::Backend>> {
            if (!primary) {
                // These texts show up inside the worker's notes, e.g. "Note yt-dlp unavailable
                // (yt-dlp not runnable: not found); falling back to skimmer".
                return std::unexpected(BackendError {"yt-dlp not runnable: not found"});
            }
            return std::make_unique<TableBackend>(*primary);
        },
        .new_live = [live]() -> std::expected<std::unique_ptr<api::LiveCatalogue>, std::string> {
            if (!live) {
                return std::unexpected(std::string("no network"));
            }
            return std::make_unique<TableBackend>(*live);
        },
    };
    return api::FetchWorkerSetup {std::move(endpoints), std::move(factory)};
}

// Formats the ids as "[a b]"; an empty list gives "[]".
inline std::string ids(const std::vector<model::Video>& list)
{
    std::vector<std::string> out;
    for (const model::Video& item : list) {
        out.push_back(item.id);
    }
    return fmt::format("[{}]", fmt::join(out, " "));
}

// One line per reply, enough to compare sequences of replies.
inline std::string summary(const api::FetchReply& reply)
{
    using R = api::FetchReply;
    // One overload per `FetchReply` alternative. `std::visit` needs all of them, so a new reply
    // kind fails to compile until it is added here.
    struct Writer {
        std::string operator()(const R::Segments& r) const
        {
            std::vector<std::string> parts;
            for (const model::Segment& segment : r.segments) {
                parts.push_back(fmt::format("{}-{}", segment.start, segment.end));
            }
            // Each segment prints as start-end in the reply's own order, e.g. "Segments vid [10-20
            // 30-40]".
            return fmt::format("Segments {} [{}]", r.video_id, fmt::join(parts, " "));
        }
        std::string operator()(const R::Branding& r) const
        {
            // A missing title or thumbnail prints as "-", e.g. "Branding vid Better -".
            return fmt::format(
                "Branding {} {} {}", r.video_id, r.title.value_or("-"), r.thumbnail_url.value_or("-"));
        }
        std::string operator()(const R::Dislikes& r) const
        {
            return fmt::format("Dislikes {} {}", r.video_id, r.dislikes);
        }
        std::string operator()(const R::Search& r) const
        {
            std::vector<std::string> channels;
            for (const model::Channel& channel : r.channels) {
                channels.push_back(channel.id);
            }
            std::vector<std::string> playlists;
            for (const model::Playlist& playlist : r.playlists) {
                playlists.push_back(playlist.id);
            }
            // A channel with an empty id still takes a slot, leaving a double space, as in "[UC1
            // UC5]". An error is appended as " failed: …", and an enrichment reply ends with "
            // (enrichment)".
            return fmt::format("Search {} {} channels [{}] playlists [{}]{}", r.query, ids(r.videos),
                       fmt::join(channels, " "), fmt::join(playlists, " "),
                       r.error ? " failed: " + *r.error : "")
                + (r.enrichment ? " (enrichment)" : "");
        }
        std::string operator()(const R::Playlist& r) const
        {
            return fmt::format("Playlist {} {}{}", r.playlist.id, ids(r.videos), failed(r.error));
        }
        std::string operator()(const R::Trending& r) const
        {
            return fmt::format("Trending {}{}", ids(r.videos), r.error ? " failed: " + *r.error : "");
        }
        std::string operator()(const R::Video& r) const
        {
            return fmt::format("Video {} related {}{}", r.video.id, ids(r.related), failed(r.error));
        }
        std::string operator()(const R::Comments& r) const
        {
            std::vector<std::string> authors;
            for (const model::Comment& comment : r.comments) {
                authors.push_back(comment.author);
            }
            return fmt::format("Comments {} [{}]{}", r.video_id, fmt::join(authors, " "), failed(r.error));
        }
        std::string operator()(const R::Channel& r) const
        {
            return fmt::format("Channel {} uploads {}{}", r.channel.id, ids(r.uploads), failed(r.error));
        }
        std::string operator()(const R::Connection& r) const
        {
            return fmt::format("Connection {} {}", r.label, r.live ? "live" : "not live");
        }
        std::string operator()(const R::Stream& r) const
        {
            // Empty fields still take their spaces: an empty url and quality with no audio give
            // "Stream s2   no audio".
            return fmt::format(
                "Stream {} {} {} {}", r.video_id, r.url, r.quality, r.has_audio ? "audio" : "no audio");
        }
        std::string operator()(const R::Note& r) const { return "Note " + r.text; }
        std::string operator()(const R::Related& r) const
        {
            return fmt::format("Related {} {}{}", r.video_id, ids(r.videos), failed(r.error));
        }
        // Shared by the replies that carry an optional error: nothing when it is absent, " failed:
        // <text>" when present.
        static std::string failed(const std::optional<std::string>& error)
        {
            return error ? " failed: " + *error : "";
        }
    };
    return std::visit(Writer {}, reply.value);
}

// Receives replies until one whose summary is `last` (included); stops early, with a
// failure, when nothing comes for a while.
inline std::vector<api::FetchReply> replies_through(api::FetchHandle& handle, const std::string& last)
{
    std::vector<api::FetchReply> received;
    while (true) {
        // The 20-second limit applies to each wait, not to the whole loop, so a long but steady
        // stream of replies never times out.
        auto reply = handle.replies.recv_timeout(std::chrono::seconds(20));
        if (!reply) {
            ADD_FAILURE() << "no reply \"" << last << "\" after " << received.size() << " replies";
            return received;
        }
        received.push_back(std::move(*reply));
        // Matching is on the whole summary line. Every reply up to and including the match is
        // returned, so callers can compare the full sequence.
        if (summary(received.back()) == last) {
            return received;
        }
    }
}

// Receives replies until every one of `lasts` has come, in any order.
inline std::vector<api::FetchReply> replies_through_all(
    api::FetchHandle& handle, std::vector<std::string> lasts)
{
    std::vector<api::FetchReply> received;
    while (!lasts.empty()) {
        auto reply = handle.replies.recv_timeout(std::chrono::seconds(20));
        if (!reply) {
            ADD_FAILURE() << "no reply \"" << lasts.front() << "\" after " << received.size() << " replies";
            return received;
        }
        received.push_back(std::move(*reply));
        // `std::erase` removes every pending entry equal to this line, so duplicates in `lasts`
        // are cleared by one reply. Replies that match nothing are still kept.
        std::erase(lasts, summary(received.back()));
    }
    return received;
}

// Whether the reply's summary is one the stream lane sends: a stream, or the note that names
// one or says there is none.
inline bool from_stream_lane(const std::string& line)
{
    // Matching is by prefix: stream replies, the "Note stream:" line that precedes a resolved
    // stream, and the note for a stream that could not be resolved.
    return line.starts_with("Stream ") || line.starts_with("Note stream:")
        || line.starts_with("Note could not resolve a playable stream");
}

// The summaries of the worker's replies and those of the stream lane's, each in order.
inline std::pair<std::vector<std::string>, std::vector<std::string>> by_lane(
    const std::vector<api::FetchReply>& replies)
{
    std::pair<std::vector<std::string>, std::vector<std::string>> lanes;
    for (const api::FetchReply& reply : replies) {
        std::string line = summary(reply);
        (from_stream_lane(line) ? lanes.second : lanes.first).push_back(std::move(line));
    }
    return lanes;
}

inline std::vector<std::string> summaries(const std::vector<api::FetchReply>& replies)
{
    std::vector<std::string> out;
    for (const api::FetchReply& reply : replies) {
        out.push_back(summary(reply));
    }
    return out;
}

inline void submit(api::FetchHandle& handle, api::FetchRequest request)
{
    // A failing ASSERT here returns only from this helper, not from the calling test, which then
    // goes on.
    ASSERT_TRUE(handle.submit(std::move(request)).has_value());
}

} // namespace lume_test
