// libFuzzer target: the owner-local history file. The bytes are loaded as the history
// document and read the way the history screen and the merge of another instance's save read
// it; the same bytes are read as one entry's stored JSON text. Nothing crashes, and every
// record that reads writes back to text that reads as the same record.

#include "history_store/history_entry_record.hpp"
#include "history_store/history_reading.hpp"
#include "orvo/automerge/document.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

using history_store::HistoryEntryRecord;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void check_record(const HistoryEntryRecord& record)
{
    auto again = HistoryEntryRecord::from_json(record.to_json());
    check(again.has_value() && *again == record);
}

void read_document(std::span<const std::uint8_t> bytes)
{
    auto doc = orvo::automerge::Document::load(bytes);
    if (!doc)
        return;
    const auto maps = history_store::owner_history_maps(*doc);
    const auto reading = history_store::read_history_maps(*doc, maps);
    for (const auto& [video_id, record] : reading.records)
        check_record(record);
    (void)history_store::legacy_migration_done(*doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    read_document(std::span(data, size));
    auto record = HistoryEntryRecord::from_json(std::string_view(reinterpret_cast<const char*>(data), size));
    if (record)
        check_record(*record);
    return 0;
}
