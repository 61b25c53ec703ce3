#include "orvo/actions/action_host.hpp"

#include "orvo/actions/logger.hpp"
#include "orvo/actions/typed_dispatch.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/read_file.hpp"
#include "orvo/runtime/wall_clock.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <vector>

namespace orvo::actions {
namespace {

namespace fs = std::filesystem;

// A shared library document larger than this is not loaded (it is set aside like any
// unreadable file).
constexpr std::size_t kMaxDocumentBytes = std::size_t {256} << 20;

enum class ReadOutcome { Missing, Loaded, Unreadable };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Missing;
    orvo::automerge::Document document;
    std::vector<std::uint8_t> bytes;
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
    if (!fs::is_regular_file(path, ec)) {
        result.error = "not a regular file";
        return result;
    }
    auto bytes = orvo::runtime::read_file_bytes(path, kMaxDocumentBytes);
    if (!bytes) {
        result.error = std::move(bytes.error().message);
        return result;
    }
    auto loaded = orvo::automerge::Document::load(*bytes);
    if (!loaded) {
        result.error = loaded.error().message;
        return result;
    }
    result.outcome = ReadOutcome::Loaded;
    result.document = std::move(*loaded);
    result.bytes = std::move(*bytes);
    return result;
}

// Replaces the document file with `document` (mode 0600, folder 0700).
std::expected<void, std::string> write_document(const fs::path& path, const orvo::automerge::Document& document)
{
    std::error_code ec;
    auto const folder = path.parent_path();
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(fmt::format("could not create {}: {}", folder.string(), ec.message()));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        return std::unexpected(fmt::format("could not restrict {}: {}", folder.string(), ec.message()));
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

    void take(const std::vector<std::uint8_t>& changes)
    {
        if (!loaded) {
            loaded = true;
            if (!loaded_bytes.empty()) {
                auto copy = orvo::automerge::Document::load(loaded_bytes);
                if (copy) {
                    document = std::move(*copy);
                } else {
                    logger()->error("the writer could not load the shared library document: {}", copy.error().message);
                }
                loaded_bytes = {};
            }
        }
        if (auto applied = document.apply_changes(changes); !applied) {
            logger()->error("the writer could not take in a change of the shared library document: {}",
                applied.error().message);
        }
    }

    bool write() const
    {
        auto const written = write_document(path, document);
        if (!written) {
            logger()->warn("could not save the shared library document: error={}", written.error());
            return false;
        }
        return true;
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

ActionHost::ActionHost(ActionHost&&) noexcept = default;

ActionHost& ActionHost::operator=(ActionHost&& other) noexcept
{
    if (this != &other) {
        // What this host still has to write goes to its file before it takes the other's.
        writer_.reset();
        document_ = std::move(other.document_);
        state_ = std::move(other.state_);
        registry_ = std::move(other.registry_);
        path_ = std::move(other.path_);
        set_aside_ = std::move(other.set_aside_);
        replica_ = std::move(other.replica_);
        writer_ = std::move(other.writer_);
        handed_over_ = other.handed_over_;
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
    case ReadOutcome::Loaded:
        return ActionHost(std::move(read.document), path, std::move(read.bytes));
    case ReadOutcome::Unreadable:
        break;
    }
    auto aside = move_aside(path);
    if (!aside) {
        logger()->error(
            "could not move the unreadable shared library document aside; it is kept in memory only "
            "this run: path={} read_error={} move_error={}",
            path.string(), read.error, aside.error());
        return ActionHost(orvo::automerge::Document::create(), std::nullopt, {});
    }
    logger()->warn("could not read the shared library document; it was moved aside and the library starts "
                   "empty: path={} moved_to={} error={}",
        path.string(), aside->string(), read.error);
    ActionHost host(orvo::automerge::Document::create(), path, {});
    host.set_aside_ = std::move(*aside);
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
    if (!writer_) {
        writer_ = std::make_unique<orvo::BackgroundWriter>(
            "orvo-doc-writer", [replica = replica_] { return replica->write(); });
    }
    auto changes = document_.changes_since(handed_over_);
    handed_over_ = document_.change_count();
    writer_->post([replica = replica_, changes = std::move(changes)] { replica->take(changes); });
}

bool ActionHost::flush()
{
    return writer_ ? writer_->flush() : true;
}

std::uint64_t ActionHost::writes() const
{
    return writer_ ? writer_->writes() : 0;
}

} // namespace orvo::actions
