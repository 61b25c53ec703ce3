#include "orvo/actions/action_host.hpp"

#include "orvo/actions/logger.hpp"
#include "orvo/actions/typed_dispatch.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/read_file.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/runtime/wall_clock.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace orvo::actions {
namespace {

namespace fs = std::filesystem;

// A shared library document larger than this is not loaded (it is set aside like any
// unreadable file).
constexpr std::size_t kMaxDocumentBytes = std::size_t {256} << 20;

enum class ReadOutcome { Missing, Loaded, Damaged, Unreadable };

// Tells one version of the file from another: every write replaces the file with a new one.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file a link at `path` leads to (followed a few levels, relative links from their own
// folder); `path` itself when it is no link.
fs::path resolve_links(const fs::path& path)
{
    fs::path current = path;
    for (int depth = 0; depth < 16; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec)
            return current;
        auto target = fs::read_symlink(current, ec);
        if (ec)
            return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

std::optional<FileIdentity> identity_of(const fs::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Missing;
    orvo::automerge::Document document;
    std::vector<std::uint8_t> bytes;
    std::optional<FileIdentity> identity;
    std::string error;
};

ReadResult read_document(const fs::path& path)
{
    ReadResult result;
    std::error_code ec;
    auto const status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) {
        if (ec && ec != std::errc::no_such_file_or_directory) {
            result.outcome = ReadOutcome::Unreadable;
            result.error = ec.message();
        }
        return result;
    }
    result.outcome = ReadOutcome::Unreadable;
    if (fs::is_symlink(status) && !fs::exists(path, ec)) {
        result.error = "a symbolic link to nothing";
        return result;
    }
    // Taken before reading: a change made while reading shows as a newer file later.
    result.identity = identity_of(path);
    auto bytes = orvo::runtime::read_file_bytes(path, kMaxDocumentBytes);
    if (!bytes) {
        result.error = std::move(bytes.error().message);
        return result;
    }
    auto loaded = orvo::automerge::Document::load(*bytes);
    if (!loaded) {
        // Read in full, yet not a document: this is damage, not a passing fault.
        result.outcome = ReadOutcome::Damaged;
        result.error = loaded.error().message;
        return result;
    }
    result.outcome = ReadOutcome::Loaded;
    result.document = std::move(*loaded);
    result.bytes = std::move(*bytes);
    return result;
}

// Replaces the document file with `document` (mode 0600; the folder 0700 when it is ours).
std::expected<void, std::string> write_document(
    const fs::path& path, const orvo::automerge::Document& document, bool restrict_folder = true)
{
    std::error_code ec;
    auto const folder = path.parent_path();
    if (auto created = orvo::atomic_file::create_private_folders(folder); !created)
        return std::unexpected(created.error().message);
    if (restrict_folder) {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec)
            return std::unexpected(fmt::format("could not restrict {}: {}", folder.string(), ec.message()));
    }
    auto const bytes = document.save();
    auto written = orvo::atomic_file::write_creating_parent_with_mode(path, bytes, 0600);
    if (!written)
        return std::unexpected(written.error().message);
    return {};
}

} // namespace

// The writer thread's copy of the document. It loads the bytes the host was opened from on
// the writer's thread, then takes in the changes the host hands over. Only the writer's
// thread touches it.
struct ActionHost::Replica {
    fs::path path;
    std::vector<std::uint8_t> loaded_bytes;
    bool loaded = false;
    orvo::automerge::Document document;
    // The file as this host last read or wrote it.
    std::optional<FileIdentity> last_seen;
    // Holds changes the file does not have yet.
    bool dirty = false;
    // The latest hand-over taken in (writer's thread).
    std::uint64_t taken = 0;

    // What the writer leaves for the UI thread.
    std::mutex mutex;
    std::vector<std::uint8_t> news; // guarded by `mutex`
    bool failing = false; // guarded by `mutex`
    std::string error; // guarded by `mutex`
    // Every hand-over up to this one is in the file.
    std::uint64_t stored = 0; // guarded by `mutex`
    // Wakes the UI thread's loop when there is news for it to take in.
    std::function<void()> wake; // guarded by `mutex`

    void load_once()
    {
        if (loaded)
            return;
        loaded = true;
        if (!loaded_bytes.empty()) {
            auto copy = orvo::automerge::Document::load(loaded_bytes);
            if (copy) {
                document = std::move(*copy);
            } else {
                logger()->error(
                    "the writer could not load the shared library document: {}", copy.error().message);
            }
            loaded_bytes = {};
        }
    }

    void take(const std::vector<std::uint8_t>& changes, std::uint64_t hand_over)
    {
        taken = hand_over;
        load_once();
        if (auto applied = document.apply_changes(changes); !applied) {
            logger()->error("the writer could not take in a change of the shared library document: {}",
                applied.error().message);
        }
        dirty = true;
    }

    void report(std::vector<std::uint8_t> merged, std::optional<std::string> failure)
    {
        std::function<void()> wake_now;
        {
            const std::lock_guard lock(mutex);
            // Another program's changes, or a change in whether writing works, are for the UI
            // thread to show: it is woken rather than left to find them at its next look.
            if (!merged.empty() || failing != failure.has_value())
                wake_now = wake;
            news.insert(news.end(), merged.begin(), merged.end());
            failing = failure.has_value();
            error = failure.value_or("");
        }
        if (wake_now)
            wake_now();
    }

    // Under the folder's lock: merges in what another program saved since this host last
    // looked, then writes when this host holds changes the file lacks.
    bool write()
    {
        load_once();
        auto const target = resolve_links(path);
        auto const linked = target != path;
        auto const folder_path = target.parent_path();
        // A folder that cannot be made is reported as one that cannot be opened, next.
        static_cast<void>(orvo::atomic_file::create_private_folders(folder_path));
        const orvo::runtime::UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder)
            return fail(fmt::format("could not open {}: {}", folder_path.string(), std::strerror(errno)));
        // On the folder, because every write replaces the file; released when `folder` closes.
        if (::flock(folder.get(), LOCK_EX) != 0)
            return fail(fmt::format("could not lock {}: {}", folder_path.string(), std::strerror(errno)));

        std::vector<std::uint8_t> merged;
        if (auto const current = identity_of(target); current && current != last_seen) {
            auto theirs = read_document(target);
            if (theirs.outcome == ReadOutcome::Loaded) {
                auto const before = document.change_count();
                if (auto joined = document.merge(theirs.document); !joined)
                    return fail(
                        fmt::format("could not merge the file's changes: {}", joined.error().message));
                merged = document.changes_since(before);
                last_seen = current;
            } else if (theirs.outcome == ReadOutcome::Damaged) {
                // Another program left a file that does not load: keep it, and write ours.
                auto aside = ActionHost::rename_aside(target);
                if (!aside)
                    return fail(fmt::format(
                        "the file changed on disk, does not load ({}) and cannot be moved aside: {}",
                        theirs.error, aside.error()));
                logger()->warn("the shared library document on disk did not load; it was moved aside: "
                               "moved_to={} error={}",
                    aside->string(), theirs.error);
                dirty = true;
            } else if (theirs.outcome == ReadOutcome::Unreadable) {
                return fail(fmt::format("the file changed on disk and cannot be read: {}", theirs.error));
            }
        } else if (!current && last_seen) {
            // Removed since: write it again.
            dirty = true;
        }

        if (dirty) {
            auto const written = write_document(target, document, !linked);
            if (!written)
                return fail(written.error(), std::move(merged));
            dirty = false;
            last_seen = identity_of(target);
        }
        {
            const std::lock_guard lock(mutex);
            stored = taken;
        }
        report(std::move(merged), std::nullopt);
        return true;
    }

    bool fail(std::string error_text, std::vector<std::uint8_t> merged = {})
    {
        logger()->warn("could not save the shared library document: error={}", error_text);
        report(std::move(merged), std::move(error_text));
        return false;
    }
};

ActionHost::ActionHost(
    orvo::automerge::Document document, std::optional<fs::path> path, std::vector<std::uint8_t> loaded_bytes)
    : document_(std::move(document))
    , path_(std::move(path))
    , handed_over_(document_.change_count())
{
    if (path_) {
        replica_ = std::make_shared<Replica>();
        replica_->path = *path_;
        replica_->loaded_bytes = std::move(loaded_bytes);
    }
}

void ActionHost::start_writer()
{
    if (replica_ && !writer_) {
        orvo::BackgroundWriter::Timing timing;
        timing.idle_look = look_interval;
        writer_ = std::make_unique<orvo::BackgroundWriter>(
            "orvo-doc-writer", [replica = replica_] { return replica->write(); }, timing);
    }
    start_watch();
}

void ActionHost::start_watch()
{
    if (watch_ || !writer_)
        return;
    auto const target = resolve_links(replica_->path);
    std::error_code ec;
    if (!fs::is_directory(target.parent_path(), ec))
        return;
    auto watch
        = orvo::FileWatch::start("orvo-doc-watch", target, [writer = writer_.get()] { writer->look_now(); });
    if (!watch) {
        if (!watch_refused_)
            logger()->info("the shared library document is looked at now and then: {}", watch.error());
        watch_refused_ = true;
        return;
    }
    watch_ = std::move(*watch);
    writer_->set_idle_look(look_interval * 10);
    // What another program wrote before the watch began is not told: one look catches it up.
    writer_->look_now();
}

ActionHost::ActionHost(ActionHost&&) noexcept = default;

ActionHost& ActionHost::operator=(ActionHost&& other) noexcept
{
    if (this != &other) {
        // What this host still has to write goes to its file before it takes the other's.
        watch_.reset();
        writer_.reset();
        document_ = std::move(other.document_);
        state_ = std::move(other.state_);
        registry_ = std::move(other.registry_);
        path_ = std::move(other.path_);
        set_aside_ = std::move(other.set_aside_);
        open_problem_ = std::move(other.open_problem_);
        next_look_ = other.next_look_;
        look_interval = other.look_interval;
        replica_ = std::move(other.replica_);
        writer_ = std::move(other.writer_);
        watch_ = std::move(other.watch_);
        handed_over_ = other.handed_over_;
        hand_overs_ = other.hand_overs_;
    }
    return *this;
}

ActionHost::~ActionHost() = default;

std::expected<fs::path, std::string> ActionHost::rename_aside(const fs::path& path)
{
    auto const seconds = orvo::runtime::unix_seconds_now();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto aside = path;
        aside += attempt == 0 ? fmt::format(".unreadable-{}", seconds)
                              : fmt::format(".unreadable-{}-{}", seconds, attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST)
            return std::unexpected(std::string(std::strerror(errno)));
    }
    return std::unexpected(std::string("no free name to move the file to"));
}

ActionHost ActionHost::open_at(const fs::path& document, const MoveAside& move_aside)
{
    auto const& path = document;
    auto read = read_document(path);
    switch (read.outcome) {
    case ReadOutcome::Missing:
        return ActionHost(orvo::automerge::Document::create(), path, {});
    case ReadOutcome::Loaded: {
        ActionHost host(std::move(read.document), path, std::move(read.bytes));
        host.replica_->last_seen = read.identity;
        return host;
    }
    case ReadOutcome::Unreadable: {
        logger()->error("could not read the shared library document; it is left as it is and the library is "
                        "kept in memory only this run: path={} error={}",
            path.string(), read.error);
        ActionHost host(orvo::automerge::Document::create(), std::nullopt, {});
        host.open_problem_ = OpenProblem {OpenProblem::Kind::Unreadable, read.error, path};
        return host;
    }
    case ReadOutcome::Damaged:
        break;
    }
    auto aside = move_aside(path);
    if (!aside) {
        logger()->error(
            "could not move the unreadable shared library document aside; it is kept in memory only "
            "this run: path={} read_error={} move_error={}",
            path.string(), read.error, aside.error());
        ActionHost host(orvo::automerge::Document::create(), std::nullopt, {});
        host.open_problem_ = OpenProblem {OpenProblem::Kind::Damaged, read.error, path};
        return host;
    }
    logger()->warn("could not read the shared library document; it was moved aside and the library starts "
                   "empty: path={} moved_to={} error={}",
        path.string(), aside->string(), read.error);
    ActionHost host(orvo::automerge::Document::create(), path, {});
    host.set_aside_ = *aside;
    host.open_problem_ = OpenProblem {OpenProblem::Kind::Damaged, read.error, std::move(*aside)};
    return host;
}

ActionHost ActionHost::in_memory()
{
    return ActionHost(orvo::automerge::Document::create(), std::nullopt, {});
}

void ActionHost::dispatch_with_context(
    std::string_view action_type, const DocumentOperation& operation, const ActionContext& context)
{
    static_cast<void>(dispatch_operation(action_type, operation, context));
}

std::expected<void, ActionError> ActionHost::dispatch_operation(
    std::string_view action_type, const DocumentOperation& operation, const ActionContext& context)
{
    auto dispatched = dispatch_typed(state_, document_, action_type, operation, context);
    if (!dispatched) {
        logger()->warn("action dispatch failed: error={} action_type={} label={}",
            dispatched.error().log_text(), action_type, context.label.value_or(""));
        return dispatched;
    }
    hand_over();
    return {};
}

std::vector<std::expected<void, ActionError>> ActionHost::dispatch_batch(
    std::string_view action_type, const std::vector<BatchItem>& items)
{
    std::vector<std::expected<void, ActionError>> results;
    results.reserve(items.size());
    for (const auto& [operation, context] : items) {
        auto dispatched = dispatch_typed(state_, document_, action_type, *operation, context);
        if (!dispatched) {
            logger()->warn("action dispatch failed: error={} action_type={} label={}",
                dispatched.error().log_text(), action_type, context.label.value_or(""));
        }
        results.push_back(std::move(dispatched));
    }
    hand_over();
    return results;
}

std::expected<void, ActionError> ActionHost::dispatch_encoded(
    const EncodedAction& encoded, const ActionContext& context)
{
    auto operation = registry_.decode(encoded);
    if (!operation)
        return std::unexpected(std::move(operation.error()));
    auto dispatched = dispatch_typed(state_, document_, encoded.action_type, **operation, context);
    if (dispatched)
        hand_over();
    return dispatched;
}

std::expected<void, std::string> ActionHost::save() const
{
    if (!path_)
        return {};
    return write_document(*path_, document_);
}

void ActionHost::hand_over()
{
    if (!replica_ || document_.change_count() == handed_over_)
        return;
    start_writer();
    auto changes = document_.changes_since(handed_over_);
    handed_over_ = document_.change_count();
    writer_->post([replica = replica_, changes = std::move(changes), hand_over = ++hand_overs_] {
        replica->take(changes, hand_over);
    });
}

bool ActionHost::stored(std::uint64_t mark) const
{
    if (!replica_)
        return true;
    const std::lock_guard lock(replica_->mutex);
    return replica_->stored >= mark;
}

void ActionHost::set_wake(std::function<void()> wake)
{
    if (!replica_)
        return;
    const std::lock_guard lock(replica_->mutex);
    replica_->wake = std::move(wake);
}

bool ActionHost::flush()
{
    return writer_ ? writer_->flush() : true;
}

ActionHost::PollResult ActionHost::poll()
{
    PollResult result;
    if (!replica_)
        return result;
    auto const now = std::chrono::steady_clock::now();
    if (now >= next_look_) {
        next_look_ = now + look_interval;
        start_writer();
        // The watch starts once the first write has made the folder.
        if (!watch_)
            writer_->post([] {});
    }
    std::vector<std::uint8_t> news;
    {
        const std::lock_guard lock(replica_->mutex);
        news = std::move(replica_->news);
        replica_->news.clear();
        result.failing = replica_->failing;
        result.error = replica_->error;
    }
    if (!news.empty()) {
        auto const before = document_.change_count();
        if (auto applied = document_.apply_changes(news); !applied) {
            logger()->error("could not take in the shared library document's changes from disk: {}",
                applied.error().message);
        }
        // The writer has them already; only what is made here from now on goes to it.
        if (handed_over_ == before)
            handed_over_ = document_.change_count();
        result.changed = document_.change_count() != before;
    }
    return result;
}

std::uint64_t ActionHost::writes() const
{
    return writer_ ? writer_->writes() : 0;
}

} // namespace orvo::actions
