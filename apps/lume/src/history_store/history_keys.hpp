#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Keys, names and limits of the owner-local history document and its files.
namespace history_store::keys {

inline constexpr std::string_view owner_history = "owner_history";
inline constexpr std::string_view entries = "entries";
inline constexpr std::string_view clears = "clears";
inline constexpr std::string_view legacy_migration = "legacy_shared_migration_v1";

inline constexpr std::string_view action_type = "lume.owner-history.action";
inline constexpr std::string_view application_id = "org.orvo.Lume";
inline constexpr std::string_view source_label = "Lume owner-local history";

// Largest history file, and largest saved document, accepted or written.
inline constexpr std::size_t max_file_bytes = 4 * 1024 * 1024;
// A saved document larger than this is compacted.
inline constexpr std::size_t compaction_threshold_bytes = 512 * 1024;
// How many entries compaction keeps.
inline constexpr std::size_t compaction_keep = 50;
// How many of the videos compaction drops from view it still remembers, newest first, as
// entries that are not present: a video the user removed, cleared or watched long ago must not
// come back as new when a paired device sends it again.
inline constexpr std::size_t compaction_remember = 1000;
// ... and at most this many bytes of their ids and mutation ids, so that the compacted file
// stays well below the compaction threshold.
inline constexpr std::size_t compaction_remember_bytes = 128 * 1024;

} // namespace history_store::keys
