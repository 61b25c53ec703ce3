#pragma once

#include "history_store/history_reading.hpp"
#include "history_store/owner_history_action.hpp"
#include "orvo/automerge/document.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace history_store {

// What the owner's history document says, kept beside it: the winning record of every video,
// the latest clear, and the present records ordered newest first. It is read whole only when the
// document changed in a way this window did not make (another window's news, compaction); an
// action applied here is followed in place, reading only the keys it wrote, so its cost does not
// grow with the history. Owned by the user-interface thread.
class HistoryMirror {
public:
    // Reads the whole document.
    void read(const orvo::automerge::Document& doc);
    // Follows `action`, just applied to `doc`: the record of its video (every concurrent value
    // of it, as a whole read weighs them), the clear it added, or the migration flag.
    void follow(const orvo::automerge::Document& doc, const OwnerHistoryAction& action);

    [[nodiscard]] const HistoryReading& reading() const { return reading_; }
    // The winning record of the video; nullptr when there is none.
    [[nodiscard]] const HistoryEntryRecord* record(const std::string& video_id) const;
    // The visible records' video ids, newest first (equal times by id), at most `limit`.
    [[nodiscard]] std::vector<std::string> newest(std::size_t limit) const;

private:
    // Watch time and video id, newest first.
    struct NewestFirst {
        bool operator()(const std::pair<std::uint64_t, std::string>& a,
            const std::pair<std::uint64_t, std::string>& b) const
        {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        }
    };
    void put(const std::string& video_id, std::optional<HistoryEntryRecord> record);

    HistoryReading reading_;
    // Every present record, newest first; those past the latest clear are the visible ones.
    std::set<std::pair<std::uint64_t, std::string>, NewestFirst> present_;
};

} // namespace history_store
