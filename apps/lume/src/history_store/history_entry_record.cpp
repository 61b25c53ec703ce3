#include "history_store/history_entry_record.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/json/writer.hpp"
#include "orvo/base/try.hpp"

namespace history_store {

std::string HistoryEntryRecord::to_json() const
{
    orvo::json::Writer writer;
    writer.begin_object()
        .member("present", present)
        .member("watched_at_ms", watched_at_ms)
        .member("mutation_id", mutation_id)
        .end_object();
    return writer.take();
}

orvo::json::Result<HistoryEntryRecord> HistoryEntryRecord::from_json(std::string_view text)
{
    ORVO_TRY(tree, orvo::json::parse(text));
    HistoryEntryRecord record;
    ORVO_TRY_VOID(orvo::json::read_record(*tree, record, "struct HistoryEntryRecord"));
    return record;
}

bool HistoryEntryRecord::precedes(const HistoryEntryRecord& other) const
{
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
