/*
 * Works out the id under which this user's watch history is stored, and keeps it the same across
 * runs. resolve_owner_identity prefers the host identity. Otherwise it makes a random "user:" id
 * and passes it to load_or_store. That function locks the data folder and returns an id already on
 * disk, or takes one back from the history files, or stores the fresh one. A damaged id file is
 * renamed aside, not removed, and a notice for the user may be set. When storing fails, or no
 * random id can be made, the id falls back to a hash of the user and host names.
 */
#include "history_store/owner_identity.hpp"

#include "history_store/history_file.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/logger.hpp"
#include "orvo/base/fnv.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/try.hpp"
#include "orvo/base/utf8.hpp"
#include "orvo/crypto/blake3.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/uuid.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/runtime/xdg_paths.hpp"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace history_store {
namespace {

using orvo::runtime::UniqueFd;

// Every id made or accepted here begins with this. recover_from_history also uses it to pick owner
// ids out of mutation ids.
constexpr std::string_view kPrefix = "user:";
constexpr const char* kFileName = "history-owner";
// An id is at most a few dozen bytes; a larger file does not hold one.
constexpr std::size_t kReadLimit = 4096;

bool is_owner_id(std::string_view text)
{
    // The prefix alone is not an id: "user:" fails, while "user:x" passes.
    return text.starts_with(kPrefix) && text.size() > kPrefix.size();
}

enum class StoredId { Missing, Invalid };

// The id held by the file in `folder`, or why there is none. A link, a non-regular file, an
// oversized file or text that is not an id all count as invalid.
std::expected<std::string, StoredId> read_stored_id(int folder_fd)
{
    // With O_NOFOLLOW a symbolic link fails to open with an error other than ENOENT, so it counts
    // as invalid. O_NONBLOCK keeps a FIFO from hanging the open before fstat rejects it.
    UniqueFd file(::openat(folder_fd, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        return std::unexpected(errno == ENOENT ? StoredId::Missing : StoredId::Invalid);
    }
    struct stat info { };
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::unexpected(StoredId::Invalid);
    }
    std::string text;
    std::array<char, 1024> buffer {};
    // Reading stops once the text passes the limit, so an oversized file costs at most one more
    // buffer. A 5000-byte file is read as 4096 and then 5000 bytes and is rejected below. A
    // 4096-byte file ends on a zero-length read and is kept.
    while (text.size() <= kReadLimit) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::unexpected(StoredId::Invalid);
        }
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (text.size() > kReadLimit || !orvo::utf8::is_valid(text)) {
        return std::unexpected(StoredId::Invalid);
    }
    // Surrounding whitespace, such as a trailing newline, is dropped before the prefix test.
    const std::string_view id = orvo::text::trim(text, orvo::text::ascii_whitespace);
    if (!is_owner_id(id)) {
        return std::unexpected(StoredId::Invalid);
    }
    return std::string(id);
}

std::expected<void, std::string> write_new_id(int folder_fd, std::string_view id)
{
    // O_EXCL makes creation fail whenever the name already exists, so an existing file is never
    // overwritten. Mode 0600 gives only the owner read and write.
    UniqueFd file(::openat(folder_fd, kFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) {
        return std::unexpected(fmt::format("could not create the owner-id file: {}", errno_text(errno)));
    }
    std::string_view rest = id;
    while (!rest.empty()) {
        const ssize_t written = ::write(file.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // errno is saved before unlinkat can change it. The partly written file is removed so that
        // no truncated id is left behind.
        if (written <= 0) {
            const int error_number = errno;
            ::unlinkat(folder_fd, kFileName, 0);
            return std::unexpected(
                fmt::format("could not write the owner-id file: {}", errno_text(error_number)));
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // fsync comes before close so that the id is on disk before it is returned. A failure here
    // also removes the file.
    if (::fsync(file.get()) != 0 || !file.close()) {
        const int error_number = errno;
        ::unlinkat(folder_fd, kFileName, 0);
        return std::unexpected(
            fmt::format("could not write the owner-id file: {}", errno_text(error_number)));
    }
    return {};
}

// Renames the owner-id file beside itself to a name nothing holds yet; answers that name.
std::expected<std::string, std::string> keep_damaged_file(int folder_fd)
{
    // The first name uses the seconds since the epoch, and each clash adds a counter:
    // history-owner.damaged-<seconds>, then history-owner.damaged-<seconds>-1, up to -99.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                             .count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = attempt == 0 ? fmt::format("{}.damaged-{}", kFileName, seconds)
                                              : fmt::format("{}.damaged-{}-{}", kFileName, seconds, attempt);
        // RENAME_NOREPLACE fails with EEXIST instead of replacing an earlier kept file, and the
        // loop then tries the next name.
        if (::renameat2(folder_fd, kFileName, folder_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
            return name;
        }
        if (errno == ENOENT) {
            // The file vanished before the rename. This text is placed in the user's notice where
            // the kept name would go.
            return std::string("nothing (it was gone)");
        }
        if (errno != EEXIST) {
            return std::unexpected(
                fmt::format("could not keep the damaged owner-id file: {}", errno_text(errno)));
        }
    }
    return std::unexpected(std::string("could not keep the damaged owner-id file: no free name"));
}

// The owner id that a history file in `history_folder` was written under: the entries' and
// clears' ids begin with the owner id ("user:…:…"), and the file is named after that id's hash,
// which is checked. Of several, the most recently changed file's; none when no file tells.
std::optional<std::string> recover_from_history(const std::filesystem::path& history_folder)
{
    UniqueFd folder_fd(::open(history_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    std::int64_t found_time = 0;
    std::error_code error;
    // A directory that cannot be read sets `error` and yields no entries, so a missing history
    // folder just gives none.
    for (auto const& entry : std::filesystem::directory_iterator(history_folder, error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view suffix = ".automerge";
        if (!name.ends_with(suffix)) {
            continue;
        }
        const std::string_view stem = std::string_view(name).substr(0, name.size() - suffix.size());
        // Files that cannot be read, or hold nothing, are skipped instead of failing the recovery.
        auto contents = read_history_file(folder_fd.get(), name, PermissionRepair::Leave);
        if (!contents || !*contents) {
            continue;
        }
        auto doc = orvo::automerge::Document::load((*contents)->bytes);
        if (!doc) {
            continue;
        }
        const auto reading = read_history_maps(*doc, owner_history_maps(*doc));
        std::set<std::string> tried;
        for (auto const& [video_id, record] : reading.records) {
            const std::string_view mutation = record.mutation_id;
            if (!mutation.starts_with(kPrefix)) {
                continue;
            }
            // The candidate is the mutation id up to its second colon: "user:abc:17" gives
            // "user:abc". With no second colon the whole mutation id is taken.
            const auto end = mutation.find(':', kPrefix.size());
            const std::string candidate(mutation.substr(0, end));
            // `tried` makes each distinct candidate cost at most one hash per file.
            if (!is_owner_id(candidate) || !tried.insert(candidate).second) {
                continue;
            }
            // Only an id whose BLAKE3 hex digest equals the file's stem is accepted, so an entry
            // carrying some other id cannot name this file.
            if (orvo::crypto::blake3_hex(candidate) != stem) {
                continue;
            }
            const std::int64_t changed = (*contents)->identity.change_time_ns;
            if (!found || changed > found_time) {
                found = candidate;
                found_time = changed;
            }
            // One confirmed id per file is enough. Another file's id replaces it only when that
            // file changed more recently.
            break;
        }
    }
    return found;
}

// The id kept in `folder`, or `fresh` after it has been stored there. The folder is locked
// meanwhile so that two instances starting together agree on one id.
std::expected<std::string, std::string> load_or_store(
    const std::filesystem::path& folder, const std::string& fresh, std::optional<std::string>& notice)
{
    ORVO_TRY_VOID(create_folders(folder));
    UniqueFd folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd) {
        return std::unexpected(fmt::format("could not open {}: {}", folder.string(), errno_text(errno)));
    }
    struct stat info { };
    if (::fstat(folder_fd.get(), &info) != 0) {
        return std::unexpected(fmt::format("could not inspect {}: {}", folder.string(), errno_text(errno)));
    }
    // A folder owned by anyone else is refused before anything is read from it or written into it.
    if (info.st_uid != ::geteuid()) {
        return std::unexpected(fmt::format("{} is not owned by the current user", folder.string()));
    }
    // The exclusive lock is tied to folder_fd and lasts until that descriptor is closed. A second
    // process therefore blocks here until the first has read or written the file.
    if (::flock(folder_fd.get(), LOCK_EX) != 0) {
        return std::unexpected(fmt::format("could not lock {}: {}", folder.string(), errno_text(errno)));
    }

    auto stored = read_stored_id(folder_fd.get());
    if (stored) {
        // A valid stored id wins, and `fresh` is discarded. On this path the folder's mode is left
        // as it is.
        return std::move(*stored);
    }
    // Reached only when the file must be created. The mode is tightened to 0700 whenever its
    // permission bits are anything else.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(folder_fd.get(), 0700) != 0) {
        return std::unexpected(
            fmt::format("could not make {} owner-only: {}", folder.string(), errno_text(errno)));
    }
    std::optional<std::string> kept;
    if (stored.error() == StoredId::Invalid) {
        // Kept, never deleted: the history written under the old id is found again by
        // putting the file back.
        ORVO_TRY(name, keep_damaged_file(folder_fd.get()));
        kept = std::move(*name);
    }
    // The history files name the id they were written under.
    if (auto recovered = recover_from_history(folder / "history")) {
        // The recovered id can be created with O_EXCL because the damaged file was renamed away,
        // or none existed.
        ORVO_TRY_VOID(write_new_id(folder_fd.get(), *recovered));
        logger()->warn("the owner id was taken back from the history files: folder={}", folder.string());
        notice = kept ? fmt::format("The file that names this profile was damaged and was kept as {}. Your "
                                    "watch history was found again from its entries.",
                     *kept)
                      : std::string("The file that names this profile was missing. Your watch history was "
                                    "found again from its entries.");
        return std::move(*recovered);
    }
    // A missing file with nothing to recover is treated like a first run and gets no notice, while
    // a damaged file always gets one.
    if (kept) {
        logger()->warn(
            "the owner-id file was damaged and was kept as {}; a new owner id was made, so history "
            "kept under the old id is not shown until the file is put back: folder={}",
            *kept, folder.string());
        notice = fmt::format("The file that names this profile was damaged and was kept as {}. Watch history "
                             "kept before is not shown until that file is put back as {}.",
            *kept, kFileName);
    }
    ORVO_TRY_VOID(write_new_id(folder_fd.get(), fresh));
    return fresh;
}

// "user:" and the FNV-1a hash of "{user}@{host}"; none when neither name is known.
std::optional<std::string> label_id(const OwnerIdentitySources& sources)
{
    // USERNAME is read only when USER is unset.
    auto user = sources.environment("USER");
    if (!user) {
        user = sources.environment("USERNAME");
    }
    const std::string label
        = fmt::format("{}@{}", user.value_or(""), sources.environment("HOSTNAME").value_or(""));
    // With both names unknown the label is "@", which is rejected. With USER=me and no HOSTNAME
    // the label is "me@", which is still hashed.
    if (label == "@") {
        return std::nullopt;
    }
    // {:016x} pads the 64-bit hash to 16 hex digits.
    return fmt::format("{}{:016x}", kPrefix, orvo::fnv1a64(label));
}

} // namespace

OwnerIdentitySources OwnerIdentitySources::system()
{
    return OwnerIdentitySources {
        [] { return orvo::runtime_identity::unix::load(); },
        orvo::xdg_paths::data_local_dir(),
        [](std::string_view name) -> std::optional<std::string> {
            // std::getenv needs a NUL-terminated name, hence the copy into a std::string.
            const char* value = std::getenv(std::string(name).c_str());
            if (value == nullptr) {
                return std::nullopt;
            }
            return std::string(value);
        },
    };
}

std::filesystem::path owner_id_file(const std::filesystem::path& local_data_dir)
{
    return local_data_dir / "orvo" / "lume" / kFileName;
}

std::string owner_identity()
{
    return resolve_owner_identity().id;
}

std::string owner_identity(const OwnerIdentitySources& sources)
{
    return resolve_owner_identity(sources).id;
}

OwnerIdentity resolve_owner_identity()
{
    return resolve_owner_identity(OwnerIdentitySources::system());
}

OwnerIdentity resolve_owner_identity(const OwnerIdentitySources& sources)
{
    // A host identity gives the id straight from its hex-encoded identifier and never touches the
    // file, so no notice is set on this path.
    if (auto host = sources.load_host_identity()) {
        return {fmt::format("{}{}", kPrefix, orvo::crypto::hex_encode(host->identifier)), std::nullopt};
    }

    auto uuid = orvo::crypto::uuid_v4();
    if (!uuid) {
        logger()->warn("could not make a random owner id: {}", uuid.error().message);
        // Without a random id, the id comes from the names, or from the hash of "@" when both are
        // unknown. Either way a value is returned.
        return {
            label_id(sources).value_or(fmt::format("{}{:016x}", kPrefix, orvo::fnv1a64("@"))), std::nullopt};
    }
    std::string fresh = fmt::format("{}{}", kPrefix, *uuid);
    // Each run without a data directory gets a different id.
    if (!sources.local_data_dir) {
        return {fresh, std::nullopt};
    }

    const auto folder = owner_id_file(*sources.local_data_dir).parent_path();
    OwnerIdentity identity;
    // load_or_store may set the notice and then fail to store `fresh`. In that case the notice
    // stays in the fallback result.
    auto stored = load_or_store(folder, fresh, identity.notice);
    if (stored) {
        identity.id = std::move(*stored);
        return identity;
    }
    logger()->warn("could not keep the owner id in {}: {}", folder.string(), stored.error());
    // The label id is the same on every run, unlike `fresh`, so it is preferred when it exists.
    identity.id = label_id(sources).value_or(std::move(fresh));
    return identity;
}

} // namespace history_store
