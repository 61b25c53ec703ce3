/*
 * Converts history entries and their optional video details between JSON and structs. The three
 * fixed fields go through the record helpers, while the details are written and looked up by hand
 * beside them. `precedes` orders records when a winner must be picked.
 */
#include "history_store/history_entry_record.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/writer.hpp"
#include "orvo/base/try.hpp"

namespace history_store {

orvo::json::Value HistoryVideoDetails::to_value() const
{
    return orvo::json::record_to_value(*this);
}

std::optional<HistoryVideoDetails> HistoryVideoDetails::from_value(const orvo::json::Value& value)
{
    if (!value.is_object()) {
        return std::nullopt;
    }
    HistoryVideoDetails details;
    // A record that reads but has an empty title is dropped whole, the same as a non-object.
    if (!orvo::json::read_record(value, details, "struct HistoryVideoDetails") || details.title.empty()) {
        return std::nullopt;
    }
    return details;
}

void debug_fmt(std::string& out, const HistoryVideoDetails& details)
{
    orvo::json::record_debug(out, "HistoryVideoDetails", details);
}

std::string HistoryEntryRecord::to_json() const
{
    orvo::json::Writer writer;
    writer.begin_object()
        .member("present", present)
        .member("watched_at_ms", watched_at_ms)
        .member("mutation_id", mutation_id);
    if (video) {
        writer.key("video")
            .begin_object()
            .member("title", video->title)
            .member("channel_name", video->channel_name)
            .member("channel_id", video->channel_id)
            .member("duration_s", static_cast<std::uint64_t>(video->duration_s))
            .member("thumbnail_url", video->thumbnail_url)
            .end_object();
    }
    writer.end_object();
    return writer.take();
}

orvo::json::Result<HistoryEntryRecord> HistoryEntryRecord::from_json(std::string_view text)
{
    ORVO_TRY(tree, orvo::json::parse(text));
    HistoryEntryRecord record;
    // A read error on the three fields ends the parse. Details are looked up only in the object
    // form, so an array never carries them.
    ORVO_TRY_VOID(orvo::json::read_record(*tree, record, "struct HistoryEntryRecord"));
    if (tree->is_object()) {
        if (const auto* video = tree->find("video")) {
            // Details that fail to read leave `video` empty instead of failing the record.
            record.video = HistoryVideoDetails::from_value(*video);
        }
    }
    return record;
}

bool HistoryEntryRecord::precedes(const HistoryEntryRecord& other) const
{
    // The earlier watch time precedes; for equal times the mutation id decides, so "a" precedes
    // "b". Two records equal in both precede neither way.
    if (watched_at_ms != other.watched_at_ms) {
        return watched_at_ms < other.watched_at_ms;
    }
    // std::string compares through char_traits<char>, which orders as unsigned bytes.
    return mutation_id < other.mutation_id;
}

void debug_fmt(std::string& out, const HistoryEntryRecord& record)
{
    orvo::json::record_debug(out, "HistoryEntryRecord", record);
}

} // namespace history_store
