/*
 * Gives the history-store tests file and process helpers, plus shortcuts for building, dispatching
 * and reading owner-history actions. read_bytes and write_bytes move raw file contents, mode_of
 * reports permission bits, and run_command with quote runs shell lines. watch builds SetEntry
 * actions, apply_to dispatches them as the store does, and read reads the resulting history back.
 */
#pragma once

#include "history_store/history_reading.hpp"
#include "history_store/owner_history_operation.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/actions/typed_dispatch.hpp"
#include "orvo/automerge/document.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace history_store::testing {

using orvo::testing::TempFolder;

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector, because the stream iterators start at
    // end.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Parent folders are created first so that a path under a new folder can be written.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline unsigned mode_of(const std::filesystem::path& path)
{
    // lstat describes a link itself, not its target; if it fails, the zeroed struct gives mode 0.
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    struct stat info { };
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

struct CommandResult {
    // Stays -1 when the shell cannot start or the command does not exit normally, for example when
    // a signal ends it.
    int status = -1;
    std::string output;
};

inline CommandResult run_command(const std::string& command)
{
    CommandResult result;
    // Standard error is merged into the captured output.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline std::string quote(const std::string& text)
{
    // Wraps text in single quotes for the shell and closes, escapes and reopens around each
    // embedded quote, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline OwnerHistoryAction watch(std::string video_id, std::uint64_t at, std::string mutation_id = {})
{
    if (mutation_id.empty()) {
        // Default ids follow p:watch:<video>:<time>, so watch("a", 7) gets p:watch:a:7.
        mutation_id = "p:watch:" + video_id + ":" + std::to_string(at);
    }
    return OwnerHistoryAction::SetEntry {std::move(video_id), at, true, std::move(mutation_id)};
}

// Dispatches `action` into `doc` through the action framework, as the store does.
inline bool apply_to(orvo::automerge::Document& doc, const OwnerHistoryAction& action)
{
    orvo::actions::DispatchHostState host;
    const OwnerHistoryOperation operation(action);
    return orvo::actions::dispatch_typed(
        host, doc, "lume.owner-history.action", operation, owner_history_context(action))
        .has_value();
}

// The owner's history as the document holds it.
inline HistoryReading read(const orvo::automerge::Document& doc)
{
    return read_history_maps(doc, owner_history_maps(doc));
}

} // namespace history_store::testing
