// Writing the owner history on a thread of its own (see owner_history_background.hpp).

#include "history_store/owner_history_background.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace history_store {

namespace am = orvo::automerge;

OwnerHistoryStore::OwnerHistoryStore() = default;

OwnerHistoryStore::OwnerHistoryStore(OwnerHistoryStore&&) noexcept = default;

OwnerHistoryStore& OwnerHistoryStore::operator=(OwnerHistoryStore&& other) noexcept
{
    if (this != &other) {
        // A store being replaced first writes what it still holds.
        background_.reset();
        doc_ = std::move(other.doc_);
        replacements_ = std::max(replacements_, other.replacements_) + 1;
        opened_bytes_ = std::move(other.opened_bytes_);
        path_ = std::move(other.path_);
        disabled_ = other.disabled_;
        last_seen_ = std::move(other.last_seen_);
        background_ = std::move(other.background_);
    }
    return *this;
}

OwnerHistoryStore::~OwnerHistoryStore() = default;

void OwnerHistoryStore::write_in_background()
{
    if (background_ || !path_) {
        return;
    }
    auto background = std::make_unique<Background>();
    background->shared = std::make_shared<Background::Shared>();
    auto& writer_store = background->shared->store;
    // The bytes the store was opened from are the document as it is, unless it changed since:
    // the writer loads them on its own thread, and the UI thread saves nothing.
    background->shared->initial = opened_bytes_.empty() ? doc_.save() : std::move(opened_bytes_);
    opened_bytes_ = {};
    // The file goes on with the writer's document; this one only shows what it holds, and
    // takes a fresh actor so that its changes can never be mistaken for the writer's.
    doc_.set_actor(am::Document::create().actor());
    writer_store.path_ = path_;
    writer_store.last_seen_ = last_seen_;
    orvo::BackgroundWriter::Timing timing;
    timing.idle_look = look_interval;
    background->writer = std::make_unique<orvo::BackgroundWriter>(
        "lume-history-wr", [shared = background->shared] { return shared->write(); }, timing);
    background_ = std::move(background);
    start_watch();
}

void OwnerHistoryStore::start_watch()
{
    auto& background = *background_;
    std::error_code ec;
    if (background.watch || !std::filesystem::is_directory(path_->parent_path(), ec)) {
        return;
    }
    auto watch = orvo::FileWatch::start(
        "lume-hist-watch", *path_, [writer = background.writer.get()] { writer->look_now(); });
    if (!watch) {
        if (!background.watch_refused) {
            logger()->info("the history file is looked at now and then: {}", watch.error());
        }
        background.watch_refused = true;
        return;
    }
    background.watch = std::move(*watch);
    background.writer->set_idle_look(look_interval * 10);
    // What another instance wrote before the watch began is not told: one look catches it up.
    background.writer->look_now();
}

std::size_t OwnerHistoryStore::apply_in_background(
    orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions)
{
    std::vector<Background::Numbered> taken;
    for (const auto& action : actions) {
        if (!apply_in_place(host, action)) {
            continue;
        }
        taken.emplace_back(background_->next_number++, action);
        background_->unwritten.push_back(taken.back());
    }
    const std::size_t count = taken.size();
    if (count > 0) {
        background_->writer->post([shared = background_->shared, taken = std::move(taken)]() mutable {
            for (auto& numbered : taken) {
                shared->pending.push_back(std::move(numbered));
            }
        });
    }
    return count;
}

OwnerHistoryStore::PollResult OwnerHistoryStore::poll(orvo::actions::DispatchHostState& host)
{
    PollResult result;
    if (!background_) {
        return result;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= next_look_) {
        next_look_ = now + look_interval;
        // The watch starts once the first write has made the folder.
        start_watch();
        if (!background_->watch) {
            background_->writer->post([] {});
        }
    }
    std::vector<Background::Report> reports;
    {
        const std::lock_guard lock(background_->shared->mutex);
        reports.swap(background_->shared->reports);
    }
    for (auto& report : reports) {
        if (!report.looked) {
            result.last_write_ok = !report.failed;
        }
        if (report.failed) {
            result.failed = true;
            continue;
        }
        auto& unwritten = background_->unwritten;
        while (!unwritten.empty() && unwritten.front().first <= report.written_through) {
            unwritten.pop_front();
        }
        if (!report.replacement) {
            continue;
        }
        // The document replaced is dropped on the writer's thread: a long history takes a
        // while to free.
        auto replaced = std::make_shared<am::Document>(std::exchange(doc_, std::move(*report.replacement)));
        background_->writer->post([replaced = std::move(replaced)]() mutable { replaced.reset(); });
        ++replacements_;
        opened_bytes_ = {};
        result.changed = true;
        result.mirror = std::move(report.mirror);
        for (const auto& [number, action] : unwritten) {
            if (apply_in_place(host, action) && result.mirror) {
                result.mirror->follow(doc_, action);
            }
        }
    }
    return result;
}

std::size_t OwnerHistoryStore::unwritten() const
{
    return background_ ? background_->unwritten.size() : 0;
}

void OwnerHistoryStore::discard(HistoryMirror reading)
{
    if (!background_) {
        return;
    }
    auto held = std::make_shared<HistoryMirror>(std::move(reading));
    background_->writer->post([held = std::move(held)]() mutable { held.reset(); });
}

std::uint64_t OwnerHistoryStore::store_mark() const
{
    return background_ ? background_->next_number - 1 : 0;
}

bool OwnerHistoryStore::stored(std::uint64_t mark) const
{
    return !background_ || background_->unwritten.empty() || background_->unwritten.front().first > mark;
}

void OwnerHistoryStore::set_wake(std::function<void()> wake)
{
    if (!background_) {
        return;
    }
    const std::lock_guard lock(background_->shared->mutex);
    background_->shared->wake = std::move(wake);
}

bool OwnerHistoryStore::flush()
{
    return background_ ? background_->writer->flush() : true;
}

} // namespace history_store
