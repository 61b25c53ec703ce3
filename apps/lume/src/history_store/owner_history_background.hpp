#pragma once

// The owner history's writer thread: the store's file moves to a second store owned by that
// thread, which takes the actions the user-interface thread has already applied to its own
// document and writes them together (merging another instance's news and compacting as a
// store writing in place does). The two documents hold the same entries; when the writer's
// changed otherwise (news merged in, compaction), a copy of it goes back and replaces the
// user-interface thread's, with the actions not yet written applied on top again.
//
// Private to the store's sources.

#include "history_store/logger.hpp"
#include "history_store/owner_history_store.hpp"
#include "orvo/runtime/background_writer.hpp"
#include "orvo/runtime/file_watch.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace history_store {

struct OwnerHistoryStore::Background {
    using Numbered = std::pair<std::uint64_t, OwnerHistoryAction>;

    struct Report {
        // Every action up to this number is written.
        std::uint64_t written_through = 0;
        // The writer's document, when it differs from applying the same actions.
        std::optional<orvo::automerge::Document> replacement;
        // `replacement` read whole, here rather than on the user-interface thread.
        std::optional<HistoryMirror> mirror;
        bool failed = false;
        // Not a write: the writer looked at the file and took in another instance's news.
        bool looked = false;
    };

    // What the writer's thread owns, and the reports it leaves for the user-interface thread.
    struct Shared {
        OwnerHistoryStore store;
        // The document as it was when the writer started, loaded on the writer's thread.
        std::vector<std::uint8_t> initial;
        orvo::actions::DispatchHostState host;
        // Taken in, not yet written (writer's thread only).
        std::vector<Numbered> pending;
        bool failure_reported = false;

        std::mutex mutex;
        std::vector<Report> reports; // guarded by `mutex`
        // Wakes the user-interface thread's loop for a report.
        std::function<void()> wake; // guarded by `mutex`

        void leave(Report report)
        {
            std::function<void()> wake_now;
            {
                const std::lock_guard lock(mutex);
                reports.push_back(std::move(report));
                wake_now = wake;
            }
            if (wake_now) {
                wake_now();
            }
        }

        // The copy goes back under an actor of its own, with its reading.
        static void replace_with(Report& report, orvo::automerge::Document copy)
        {
            copy.set_actor(orvo::automerge::Document::create().actor());
            report.mirror.emplace();
            report.mirror->read(copy);
            report.replacement = std::move(copy);
        }

        bool write()
        {
            if (!initial.empty()) {
                auto loaded = orvo::automerge::Document::load(initial);
                initial = {};
                if (!loaded) {
                    // The bytes came from a document just saved; this does not happen.
                    logger()->error(
                        "the history writer could not load the history: error={}", loaded.error().message);
                } else {
                    store.doc_ = std::move(*loaded);
                }
            }
            if (pending.empty()) {
                // Nothing to write: a look at the file for what another instance saved.
                if (store.take_in_file_news()) {
                    if (auto copy = store.copy_document()) {
                        Report report;
                        report.looked = true;
                        replace_with(report, std::move(*copy));
                        leave(std::move(report));
                    }
                }
                return true;
            }
            std::vector<OwnerHistoryAction> actions;
            actions.reserve(pending.size());
            for (const auto& [number, action] : pending) {
                actions.push_back(action);
            }
            bool reshaped = false;
            auto written = store.apply_and_write(host, actions, &reshaped);
            Report report;
            if (!written) {
                logger()->warn(
                    "could not persist owner-local Lume history: error={}", written.error().message);
                if (failure_reported) {
                    return false;
                }
                failure_reported = true;
                report.failed = true;
            } else {
                failure_reported = false;
                report.written_through = pending.back().first;
                pending.clear();
                if (reshaped) {
                    if (auto copy = store.copy_document()) {
                        replace_with(report, std::move(*copy));
                    }
                }
            }
            leave(std::move(report));
            return written.has_value();
        }
    };

    std::shared_ptr<Shared> shared;
    // Applied here, not yet reported written.
    std::deque<Numbered> unwritten;
    std::uint64_t next_number = 1;
    // After `shared`: dropping it writes what is pending before `shared` may go.
    std::unique_ptr<orvo::BackgroundWriter> writer;
    // Tells the writer to look when the file changes; dropped first, as it calls the writer.
    std::optional<orvo::FileWatch> watch;
    bool watch_refused = false;
};

} // namespace history_store
