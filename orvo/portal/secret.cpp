#include "orvo/portal/secret.hpp"

#include "orvo/base/try.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/runtime/logger.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/unique_fd.hpp"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <libsecret/secret.h>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/file.h>
#include <thread>

namespace orvo::portal {

namespace {

constexpr std::size_t secret_length = 32;
constexpr const char* application_attribute = "application";

const std::shared_ptr<spdlog::logger>& logger()
{
    static const auto* const module_logger
        = new std::shared_ptr<spdlog::logger>(runtime::named_logger("orvo::portal"));
    return *module_logger;
}

// Items of this schema are found by the application's name alone; libsecret adds the schema's
// name as a further attribute, so other programs' items never match.
const SecretSchema* application_schema()
{
    static const SecretSchema schema = {
        "org.orvo.portal.ApplicationSecret",
        SECRET_SCHEMA_NONE,
        {
            {application_attribute, SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
}

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using CancellablePtr = std::unique_ptr<GCancellable, GObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

std::string whole_seconds(std::chrono::milliseconds wait)
{
    const auto seconds = (wait.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// Cancels a blocking libsecret call when its time is up. libsecret's calls take no time limit
// and a D-Bus name that is owned but never answers (or a service started on demand that hangs)
// would block them for as long as D-Bus waits; a watchdog thread cancels the call instead.
class Watchdog {
public:
    static std::expected<std::unique_ptr<Watchdog>, PortalError> start(
        std::chrono::milliseconds limit, const std::stop_token& stop)
    {
        auto watchdog = std::unique_ptr<Watchdog>(new Watchdog);
        Watchdog* self = watchdog.get();
        // Runs at once when the stop was requested before.
        watchdog->on_stop_.emplace(stop, [self] {
            {
                std::lock_guard lock(self->mutex_);
                self->stopped_ = true;
            }
            g_cancellable_cancel(self->cancellable_.get());
        });
        const auto deadline = std::chrono::steady_clock::now() + limit;
        auto thread = spawn_named("orvo-secret-wait", [self, deadline] { self->watch(deadline); });
        if (!thread) {
            return std::unexpected(
                PortalError {"could not start waiting for the Secret Service: " + thread.error().message});
        }
        watchdog->thread_ = std::move(*thread);
        return watchdog;
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog()
    {
        on_stop_.reset();
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    [[nodiscard]] GCancellable* cancellable() const { return cancellable_.get(); }

    // True once the limit passed and the call was cancelled for it.
    [[nodiscard]] bool expired()
    {
        std::lock_guard lock(mutex_);
        return expired_;
    }
    // True once a stop was requested and the call was cancelled for it.
    [[nodiscard]] bool stopped()
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    Watchdog() = default;

    void watch(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_until(lock, deadline, [this] { return finished_; })) {
            return;
        }
        expired_ = true;
        g_cancellable_cancel(cancellable_.get());
    }

    CancellablePtr cancellable_ {g_cancellable_new()};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool finished_ = false; // guarded by mutex_
    bool expired_ = false; // guarded by mutex_
    bool stopped_ = false; // guarded by mutex_
    std::thread thread_;
    // Declared after what its callback touches, so that it goes first.
    std::optional<std::stop_callback<std::function<void()>>> on_stop_;
};

// A readable text for a failed call: the time limit when the watchdog cancelled it, else the
// error's own message without the D-Bus error name that GDBus puts in front.
PortalError failure(
    std::string_view what, GError* raw_error, Watchdog& watchdog, std::chrono::milliseconds limit)
{
    ErrorPtr error(raw_error);
    if (watchdog.stopped()) {
        return PortalError {std::string(what) + ": stopped before the Secret Service answered"};
    }
    if (watchdog.expired()) {
        return PortalError {std::string(what) + ": no answer within " + whole_seconds(limit)};
    }
    if (!error) {
        return PortalError {std::string(what) + ": the Secret Service gave no reason"};
    }
    g_dbus_error_strip_remote_error(error.get());
    return PortalError {std::string(what) + ": " + error->message};
}

ValuePtr to_value(const crypto::SecretBytes& secret)
{
    // libsecret copies the bytes into its own memory, which it wipes when freeing it.
    return ValuePtr(secret_value_new(reinterpret_cast<const gchar*>(secret.bytes().data()),
        static_cast<gssize>(secret.size()), "application/octet-stream"));
}

crypto::SecretBytes from_value(SecretValue* value)
{
    gsize length = 0;
    const gchar* data = secret_value_get(value, &length);
    return crypto::SecretBytes(std::span(reinterpret_cast<const std::uint8_t*>(data), length));
}

// Serialises the first use of a name between this user's processes: without it, two processes
// that both find no secret would each store one, the second replacing the first, and the first
// process would go on with a secret that no longer exists. The lock is a file in the user's
// runtime folder; when it cannot be made, the processes go on unserialised. Waits until the
// watchdog's limit at most.
runtime::UniqueFd lock_first_use(Watchdog& watchdog)
{
    const std::string path = std::string(g_get_user_runtime_dir()) + "/orvo-portal-secret.lock";
    runtime::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
        logger()->warn("could not open the first-use lock {}: {}", path, std::strerror(errno));
        return fd;
    }
    while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || watchdog.expired() || watchdog.stopped()) {
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return fd;
}

} // namespace

std::expected<crypto::SecretBytes, PortalError> Secret::retrieve(std::string_view app_name, SecretWaits waits)
{
    if (app_name.empty()) {
        return std::unexpected(PortalError {"the application name is empty"});
    }
    if (g_utf8_validate(app_name.data(), static_cast<gssize>(app_name.size()), nullptr) == FALSE) {
        return std::unexpected(PortalError {"the application name is not UTF-8 text"});
    }
    const std::string name(app_name);

    ServicePtr service;
    {
        ORVO_TRY(watchdog, Watchdog::start(waits.answer, waits.stop));
        GError* error = nullptr;
        service.reset(
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, (*watchdog)->cancellable(), &error));
        if (!service) {
            return std::unexpected(
                failure("no Secret Service is available", error, **watchdog, waits.answer));
        }
    }

    ORVO_TRY(watchdog, Watchdog::start(waits.unlock, waits.stop));
    AttributesPtr attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(
        attributes.get(), const_cast<char*>(application_attribute), const_cast<char*>(name.c_str()));

    // Searching and then loading the item's secret, rather than libsecret's one-call lookup: that
    // one leaks the service's reply on every secret found in the libsecret of Debian 12 (0.20).
    const auto lookup = [&]() -> std::expected<std::optional<crypto::SecretBytes>, PortalError> {
        GCancellable* cancellable = (*watchdog)->cancellable();
        GError* error = nullptr;
        const ItemListPtr items(secret_service_search_sync(service.get(), application_schema(),
            attributes.get(), SECRET_SEARCH_UNLOCK, cancellable, &error));
        if (error != nullptr) {
            return std::unexpected(failure("could not read the secret", error, **watchdog, waits.unlock));
        }
        if (!items) {
            return std::nullopt;
        }
        auto* item = static_cast<SecretItem*>(items->data);
        if (secret_item_load_secret_sync(item, cancellable, &error) == FALSE) {
            return std::unexpected(failure("could not read the secret", error, **watchdog, waits.unlock));
        }
        const ValuePtr value(secret_item_get_secret(item));
        if (!value) {
            return std::unexpected(PortalError {"could not read the secret: the keyring stays locked"});
        }
        return from_value(value.get());
    };

    ORVO_TRY(found, lookup());
    if (*found) {
        return std::move(**found);
    }

    // No secret yet: make one, unless another process does so at the same moment.
    const runtime::UniqueFd first_use = lock_first_use(**watchdog);
    ORVO_TRY(again, lookup());
    if (*again) {
        return std::move(**again);
    }

    auto fresh = crypto::random_bytes(secret_length);
    if (!fresh) {
        return std::unexpected(PortalError {"could not make a random secret: " + fresh.error().message});
    }
    const crypto::SecretBytes made(std::move(*fresh));
    const std::string label = name + " application secret";
    GError* error = nullptr;
    const ValuePtr value = to_value(made);
    if (secret_service_store_sync(service.get(), application_schema(), attributes.get(),
            SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), (*watchdog)->cancellable(), &error)
        == FALSE) {
        return std::unexpected(failure("could not store the secret", error, **watchdog, waits.unlock));
    }
    logger()->info("stored a new secret for \"{}\" in the default keyring", name);

    // Return what the service keeps rather than what was sent, so that a service that changed or
    // dropped the value shows here rather than on the next start.
    ORVO_TRY(stored, lookup());
    if (!*stored) {
        return std::unexpected(PortalError {"the Secret Service did not keep the stored secret"});
    }
    return std::move(**stored);
}

} // namespace orvo::portal
