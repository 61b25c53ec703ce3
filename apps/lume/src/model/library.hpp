#pragma once

#include "model/channel.hpp"
#include "model/indexed_list.hpp"
#include "model/page_parts.hpp"
#include "model/playlist.hpp"
#include "model/result_type_filter.hpp"
#include "model/service_endpoints.hpp"
#include "model/settings.hpp"
#include "model/video.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

inline constexpr std::size_t history_limit = 50;

class ChannelKeyIndex;
struct SubscriptionLookup;

// What the subscription checks work out from the subscription entries and the channel records,
// kept between calls: the channel records' keys while the records do not change, the entries'
// lookup while the entries do not (their revisions tell). A copy or a move starts empty, as
// what it holds points into the lists of the library it was built for.
class SubscriptionCache {
public:
    SubscriptionCache() = default;
    SubscriptionCache(const SubscriptionCache&) { }
    SubscriptionCache(SubscriptionCache&&) noexcept { }
    SubscriptionCache& operator=(const SubscriptionCache&)
    {
        clear();
        return *this;
    }
    SubscriptionCache& operator=(SubscriptionCache&&) noexcept
    {
        clear();
        return *this;
    }
    ~SubscriptionCache() = default;

private:
    friend struct Library;
    void clear()
    {
        lookup_.reset();
        channels_.reset();
    }
    std::shared_ptr<const SubscriptionLookup> lookup_;
    std::shared_ptr<const ChannelKeyIndex> channels_;
    std::uint64_t channels_revision_ = 0; // of the records `channels_` was built from
};

class ChannelEntryIndex;

// `Library::channel_entries`, kept between calls with what it followed: the subscription list's
// revision and the number of recorded changes when it last matched them. A copy or a move starts
// empty.
class ChannelEntriesCache {
public:
    ChannelEntriesCache() = default;
    ChannelEntriesCache(const ChannelEntriesCache&) noexcept { }
    ChannelEntriesCache(ChannelEntriesCache&&) noexcept { }
    ChannelEntriesCache& operator=(const ChannelEntriesCache&) noexcept
    {
        index_.reset();
        return *this;
    }
    ChannelEntriesCache& operator=(ChannelEntriesCache&&) noexcept
    {
        index_.reset();
        return *this;
    }
    ~ChannelEntriesCache() = default;

    // What the entries were when the index last followed them.
    struct Stamp {
        std::uint64_t subscriptions_revision = 0;
        std::size_t changes = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

private:
    friend struct Library;
    std::shared_ptr<ChannelEntryIndex> index_;
    Stamp stamp_;
};

inline constexpr std::size_t notice_limit = 8;

// What a notice tells: a failure (the default: most notices say what could not be done),
// something done as asked, or plain information. The notices show each differently.
enum class NoticeTone : std::uint8_t { Problem, Done, Info };

struct SubscriptionAnswers;

// What the Subscriptions page's questions (`Library::subscribed_channels`,
// `Library::subscription_feed`) worked out last, with the revisions of the subscription entries
// and channel records they were worked out from: a call that finds both unchanged answers
// without reading an entry again. A copy or a move of a library starts empty. UI thread only,
// like the library.
class SubscriptionAnswersCache {
public:
    SubscriptionAnswersCache() = default;
    SubscriptionAnswersCache(const SubscriptionAnswersCache&) noexcept { }
    SubscriptionAnswersCache(SubscriptionAnswersCache&&) noexcept { }
    SubscriptionAnswersCache& operator=(const SubscriptionAnswersCache&) noexcept
    {
        answers_.reset();
        return *this;
    }
    SubscriptionAnswersCache& operator=(SubscriptionAnswersCache&&) noexcept
    {
        answers_.reset();
        return *this;
    }
    ~SubscriptionAnswersCache() = default;

private:
    friend struct Library;
    std::shared_ptr<SubscriptionAnswers> answers_;
};

// The application's whole view of content and user state. Owned by the UI thread and never
// shared. The lists keep their order and are indexed by id, so a lookup costs the same in a
// library of ten videos or ten thousand; lookups hand out pointers into the library, valid
// until the next change; nullptr means "not found".
struct Library {
    IndexedList<Video> videos;
    // Videos the user's own files name (history entries and queued videos) that the feed may
    // not hold: `video` finds them after `videos`, and no feed or search lists them.
    IndexedList<Video> kept_videos;
    IndexedList<Channel> channels;
    IndexedList<Playlist> playlists;
    IndexedList<std::string> subscriptions; // channel ids, handles or channel addresses
    // When each entry was last subscribed or unsubscribed, in Unix seconds, for the entries whose
    // time the library document records. An entry here that is not in `subscriptions` was
    // unsubscribed at that time; entries changed before times were recorded have none.
    std::map<std::string, std::int64_t> subscription_changes;
    IndexedList<std::string> queue;
    std::string profile;
    IndexedList<std::string> history; // video ids, newest first, at most `history_limit`
    std::optional<std::string> history_error;
    Settings settings = Settings::default_settings();
    std::string search_query;
    double position = 0.0;
    bool playing = false;
    IndexedList<std::string> likes;
    std::map<std::string, bool> comment_likes;
    std::vector<std::string> notices; // newest first, at most `notice_limit`, no two alike
    std::uint64_t notice_pushes = 0; // counts `push_notice` calls, so a repeat shows afresh
    // The tone of each notice that is no Problem, by its text; kept to the notices shown.
    std::map<std::string, NoticeTone, std::less<>> notice_tones;
    bool palette_open = false;
    std::string palette_query;
    bool live = false;
    std::string connection;
    std::string results_query;
    std::vector<std::string> result_videos;
    std::vector<std::string> result_playlists;
    std::vector<std::string> result_channels;
    ResultTypeFilter result_types;
    std::string related_for;
    std::vector<std::string> related;
    std::map<std::string, std::uint64_t> dislikes;
    std::map<std::string, std::string> community_thumbnails;
    bool trending_loading = false;
    std::optional<std::string> trending_error;
    // Whether `trending_error` is a failure that may pass by itself (a slow, limiting or
    // unreachable service): the page then reads "delayed" rather than failed.
    bool trending_delayed = true;
    bool searching = false;
    std::optional<std::string> search_error;
    bool search_delayed = true; // as `trending_delayed`, for `search_error`
    // Where each part of a page stands (loading, lost, failed with its words, done).
    PageParts page_parts;
    mutable SubscriptionCache subscription_cache; // UI thread only, like the library
    mutable ChannelEntriesCache channel_entries_cache; // the same
    mutable SubscriptionAnswersCache subscription_answers_cache; // the same

    // Lookups.
    // Why the part ("playlist:{id}", ...) could not be loaded; none when it did not fail.
    [[nodiscard]] const std::string* load_failure(std::string_view part) const;
    [[nodiscard]] const Video* video(std::string_view id) const;
    [[nodiscard]] const Channel* channel(std::string_view id) const;
    [[nodiscard]] const Playlist* playlist(std::string_view id) const;
    [[nodiscard]] bool is_liked(std::string_view video_id) const;
    [[nodiscard]] bool is_queued(std::string_view video_id) const;
    // The service's like count plus the user's own like.
    [[nodiscard]] std::uint64_t like_count(const Video& video) const;
    [[nodiscard]] std::optional<std::uint64_t> dislike_count(std::string_view video_id) const;
    // The community thumbnail while both community settings are on and one is known, else the
    // video's own thumbnail.
    [[nodiscard]] const std::string& display_thumbnail(const Video& video) const;

    // Subscriptions compare channels by their identity (model/channel_identity.hpp): an entry
    // stands for the channel when it is its id, its handle or an address of either, however
    // spelled. An empty id or entry stands for no channel.
    // The first subscription entry that stands for the channel.
    [[nodiscard]] const std::string* subscription_entry(std::string_view channel_id,
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    // Every subscription entry that stands for the channel, in list order.
    [[nodiscard]] std::vector<std::string> subscription_entries(std::string_view channel_id,
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    [[nodiscard]] bool is_subscribed(std::string_view channel_id,
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    // The subscription entries by identity, worked out once for as long as they do not change.
    // Valid while the library holds them unchanged.
    [[nodiscard]] std::shared_ptr<const SubscriptionLookup> subscription_lookup(
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    // The identity keys of the library's channel records, worked out once for as long as the
    // records do not change. Valid while the library holds them unchanged.
    [[nodiscard]] std::shared_ptr<const ChannelKeyIndex> channel_key_index(
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;

    // Every subscription entry and every entry with a recorded change by the keys it is found
    // by (`ChannelEntryIndex`): built when first asked, then followed entry by entry as the
    // mirror changes them (`note_channel_entry`); built again when the entries changed
    // otherwise. Valid until the next change of the entries.
    [[nodiscard]] std::shared_ptr<const ChannelEntryIndex> channel_entries(
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    [[nodiscard]] ChannelEntriesCache::Stamp channel_entries_stamp() const
    {
        return {subscriptions.revision(), subscription_changes.size()};
    }
    // `entry` was added to the subscriptions or given a recorded change, and nothing else
    // changed in them since `before` (`channel_entries_stamp`): the kept index files it, and
    // follows the entries as they are now. An index that did not follow them as they were at
    // `before` is left to be built again.
    void note_channel_entry(std::string_view entry, ChannelEntriesCache::Stamp before) const;

    // One record per subscribed channel, in subscription order: the library's record when one
    // stands for the entry, else a record named after what the entry's address names.
    [[nodiscard]] const std::vector<const Channel*>& subscribed_channels(
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;

    // Both are worked out once for as long as the subscription entries and the channel records
    // do not change (see `SubscriptionAnswersCache`), the feed also the video list. What they
    // answer is held by the library: valid until the next call of either after one of those
    // changed, and no longer than the library.

    [[nodiscard]] std::vector<const Video*> channel_videos(std::string_view channel_id) const;
    [[nodiscard]] const std::vector<const Video*>& subscription_feed(
        const ServiceEndpoints& endpoints = ServiceEndpoints::public_default()) const;
    [[nodiscard]] std::vector<const Video*> history_videos() const;

    // Local search over title, channel name and category (trimmed, lower-cased query).
    [[nodiscard]] std::vector<const Video*> search_videos(std::string_view query) const;
    // The held results when they belong to `query` and name a known video, else local search.
    [[nodiscard]] std::vector<const Video*> search_results(std::string_view query) const;
    [[nodiscard]] std::vector<const Channel*> search_channels(std::string_view query) const;
    [[nodiscard]] std::vector<const Playlist*> search_playlists(std::string_view query) const;
    // The held related list when it belongs to `video_id` and names a known video, else
    // `compute_related`.
    [[nodiscard]] std::vector<const Video*> related_videos(std::string_view video_id) const;
    // Other videos of the same category first, then all others, each in list order.
    [[nodiscard]] std::vector<const Video*> compute_related(std::string_view video_id) const;

    // Changes.
    // Insert or merge by id. A merge never loses what is known: a field the new record lacks
    // (empty text, zero count or length, no date, empty list, unknown channel) keeps the old
    // value; only a known value replaces a known one. A video new to the feed that the library
    // keeps (`kept_videos`) is merged into its kept record.
    void upsert_video(Video video);
    // Keeps a video that a history entry or the queue names; answers whether it changed.
    bool keep_video(Video video);
    void upsert_channel(Channel channel);
    void upsert_playlist(Playlist playlist);
    // Appends a stub channel unless the id is empty or already known; a known channel that has
    // no name yet takes this one.
    void ensure_channel(std::string_view id, std::string_view name);
    // Gives the first channel with the id this avatar when it has none.
    void set_channel_avatar(std::string_view id, std::string_view url);
    // Gives the avatar to every channel without one that has the id or the normalised name;
    // true when any channel changed.
    bool fill_channel_avatar(std::string_view id, std::string_view name, std::string_view url);
    // Channels whose names differ only in case or surrounding white space share one avatar.
    void share_channel_avatars();
    // Installs a fetched feed in place of the video list and marks the content as live.
    void replace_videos(std::vector<Video> new_videos, std::string label);
    void record_watched(std::string_view video_id);
    // Rebuilds `history` from video id to watch time (ms): newest first, ties by id, at most 50.
    // The list is left alone (its revision too) when that gives the same list.
    void set_history(const std::map<std::string, std::uint64_t>& entries);
    void push_notice(std::string text, NoticeTone tone = NoticeTone::Problem);
    void push_notice_str(std::string_view text, NoticeTone tone = NoticeTone::Problem);
    [[nodiscard]] NoticeTone notice_tone(std::string_view text) const;

private:
    [[nodiscard]] SubscriptionAnswers& subscription_answers(const ServiceEndpoints& endpoints) const;
};

} // namespace model
