/*
 * Runs HTTP requests on libcurl's multi interface, driven by an asio I/O context.
 * HttpClient::start checks the request, configures an easy handle in a Transfer and hands it to
 * Multi. On its strand, Multi adds the handle, watches the sockets and the timeout libcurl asks
 * for, calls curl_multi_socket_action when they fire, and ends each transfer exactly once in
 * finish. Owner closes the Multi when the last client copy goes. MultiRegistry, a service of the
 * context, shuts every live Multi down when the context is destroyed.
 */
#include "orvo/net/async/http_client.hpp"

#include "orvo/net/http/curl_global.hpp"
#include "orvo/net/http/curl_handles.hpp"
#include "orvo/net/http/curl_transfer.hpp"
#include "orvo/net/http/header_check.hpp"
#include "orvo/net/http/headers.hpp"

#include <asio/bind_executor.hpp>
#include <asio/dispatch.hpp>
#include <asio/execution/context.hpp>
#include <asio/execution_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <curl/curl.h>
#include <fmt/format.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orvo::net::async {

using http::ErrorKind;
using http::HttpError;

namespace {

// Wraps a kind and a message in std::unexpected, so callers can return it directly as any expected
// that carries an HttpError.
std::unexpected<HttpError> fail(ErrorKind kind, std::string message)
{
    return std::unexpected(HttpError {kind, std::move(message)});
}

bool scheme_allowed(std::string_view url)
{
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) {
        return false;
    }
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return scheme == "http" || scheme == "https";
}

} // namespace

namespace detail {

// One transfer in flight: its easy handle and what its callbacks fill in.
struct Transfer {
    // Taken from next_id, which starts at 1, so the 0 that start returns on failure never names a
    // live transfer.
    std::uint64_t id = 0;
    http::detail::CurlEasy easy;
    // The header list must live as long as the easy handle, which keeps a pointer to it.
    http::detail::CurlSlist headers;
    // The POST body stays here because CURLOPT_POSTFIELDS points into request.body instead of
    // copying it.
    Request request;
    http::detail::TransferSink sink;
    // finish moves this out and calls it, once, after the Transfer is gone.
    std::move_only_function<void(HttpResult)> done;
};

// The multi handle and the reactor glue. Everything here runs on `strand_`.
class Multi : public std::enable_shared_from_this<Multi> {
public:
    // curl_multi_init can return null, which valid() reports. Both callbacks receive a raw `this`.
    explicit Multi(asio::any_io_executor executor)
        : strand_(asio::make_strand(executor))
        , timer_(std::in_place, strand_)
        , multi_(curl_multi_init())
    {
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Multi::on_socket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Multi::on_timer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    }

    // Each easy handle is detached before curl_multi_cleanup runs. No `done` is called here.
    ~Multi()
    {
        for (auto& [easy, transfer] : transfers_) {
            curl_multi_remove_handle(multi_, easy);
        }
        release_sockets();
        curl_multi_cleanup(multi_);
    }

    Multi(const Multi&) = delete;
    Multi& operator=(const Multi&) = delete;

    [[nodiscard]] bool valid() const { return multi_ != nullptr; }

    // Atomic because start can run on any thread. The pre-increment makes the first id 1.
    [[nodiscard]] std::uint64_t next_id() { return ++last_id_; }

    void cancel(std::uint64_t id)
    {
        // Hops onto the strand, holding only a weak pointer, so a queued cancel does not keep the
        // Multi alive. An id that is not found does nothing.
        asio::dispatch(strand_, [weak = weak_from_this(), id] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            for (auto& [easy, transfer] : self->transfers_) {
                if (transfer->id == id) {
                    self->finish(easy, fail(ErrorKind::Other, std::string(kCancelledMessage)));
                    return;
                }
            }
        });
    }

    // The last handle of the client is gone: the transfers still in flight end
    // as cancelled, and the multi handle goes with the last of them.
    void close()
    {
        // The strong capture keeps the Multi alive until cancel_all has run on the strand.
        asio::dispatch(strand_, [self = shared_from_this()] { self->cancel_all(); });
    }

    // The I/O context is being destroyed and its workers have stopped: the
    // transfers in flight end as cancelled (their completions, posted to a
    // context that is going away, are dropped, and with them whatever they
    // hold), and nothing of the context is used afterwards.
    void shut_down()
    {
        // Runs directly, not on the strand, because the workers have stopped. Detaching handles
        // during cancel_all can erase watches through on_socket; release_sockets then drops the
        // rest. Once the timer is gone, on_timer returns early, and shut_down_ blocks any new
        // transfers or watches.
        cancel_all();
        release_sockets();
        timer_.reset();
        shut_down_ = true;
    }

    void add(std::unique_ptr<Transfer> transfer)
    {
        asio::dispatch(strand_, [self = shared_from_this(), transfer = std::move(transfer)]() mutable {
            self->add_on_strand(std::move(transfer));
        });
    }

private:
    // Shared, so a pending wait's handler keeps the descriptor alive even after the map entry is
    // erased. reading and writing stop a second wait of the same kind from stacking. removed turns
    // stale handlers into no-ops.
    struct SocketWatch {
        explicit SocketWatch(asio::strand<asio::any_io_executor>& strand, curl_socket_t fd)
            : descriptor(strand, fd)
        { }
        asio::posix::stream_descriptor descriptor;
        int wanted = 0;
        bool reading = false;
        bool writing = false;
        bool removed = false;
    };

    void add_on_strand(std::unique_ptr<Transfer> transfer)
    {
        // After shutdown, the transfer completes at once as cancelled and never touches the multi
        // handle.
        if (shut_down_) {
            auto done = std::move(transfer->done);
            done(fail(ErrorKind::Other, std::string(kCancelledMessage)));
            return;
        }
        CURL* easy = transfer->easy.get();
        // The transfer goes into the map before curl_multi_add_handle, so finish can still find it
        // if adding fails.
        transfers_.emplace(easy, std::move(transfer));
        if (const CURLMcode code = curl_multi_add_handle(multi_, easy); code != CURLM_OK) {
            finish(easy, fail(ErrorKind::Other, curl_multi_strerror(code)));
        }
    }

    // The callback is noexcept and called from C code, so a throw while watching (such as from
    // allocation) becomes -1, which tells libcurl the callback failed.
    static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) noexcept
    {
        auto* self = static_cast<Multi*>(user);
        try {
            self->watch_socket(fd, what);
        } catch (...) {
            return -1;
        }
        return 0;
    }

    static int on_timer(CURLM*, long timeout_ms, void* user) noexcept
    {
        auto* self = static_cast<Multi*>(user);
        if (!self->timer_) {
            return 0;
        }
        // A negative timeout means libcurl wants no timer. A timeout of 0 still goes through an
        // immediate async wait.
        if (timeout_ms < 0) {
            self->timer_->cancel();
            return 0;
        }
        // Re-arming cancels any earlier wait, whose handler then sees an error and returns.
        self->timer_->expires_after(std::chrono::milliseconds(timeout_ms));
        self->timer_->async_wait([weak = self->weak_from_this()](const asio::error_code& error) {
            auto multi = weak.lock();
            if (error || !multi) {
                return;
            }
            multi->act(CURL_SOCKET_TIMEOUT, 0);
        });
        return 0;
    }

    void watch_socket(curl_socket_t fd, int what)
    {
        // libcurl closes the socket itself, so the descriptor is released rather than closed.
        if (what == CURL_POLL_REMOVE) {
            if (const auto found = sockets_.find(fd); found != sockets_.end()) {
                found->second->removed = true;
                // libcurl closes the socket itself: let go of it without closing.
                static_cast<void>(found->second->descriptor.release());
                sockets_.erase(found);
            }
            return;
        }
        if (shut_down_) {
            return;
        }
        auto found = sockets_.find(fd);
        if (found == sockets_.end()) {
            found = sockets_.emplace(fd, std::make_shared<SocketWatch>(strand_, fd)).first;
        }
        // For example, CURL_POLL_INOUT sets both bits, so arm starts a read wait and a write wait.
        found->second->wanted = what;
        arm(found->second, fd);
    }

    // Keeps at most one wait per direction. After act, a handler re-arms unless libcurl removed
    // the socket meanwhile. A wait already pending when `wanted` drops its bit still fires once.
    void arm(const std::shared_ptr<SocketWatch>& watch, curl_socket_t fd)
    {
        if ((watch->wanted & CURL_POLL_IN) != 0 && !watch->reading) {
            watch->reading = true;
            watch->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                [weak = weak_from_this(), watch, fd](const asio::error_code& error) {
                    // The flag is cleared first so that arm can issue a new wait of this kind.
                    watch->reading = false;
                    auto multi = weak.lock();
                    if (error || !multi || watch->removed) {
                        return;
                    }
                    multi->act(fd, CURL_CSELECT_IN);
                    if (!watch->removed) {
                        multi->arm(watch, fd);
                    }
                });
        }
        if ((watch->wanted & CURL_POLL_OUT) != 0 && !watch->writing) {
            watch->writing = true;
            watch->descriptor.async_wait(asio::posix::stream_descriptor::wait_write,
                [weak = weak_from_this(), watch, fd](const asio::error_code& error) {
                    watch->writing = false;
                    auto multi = weak.lock();
                    if (error || !multi || watch->removed) {
                        return;
                    }
                    multi->act(fd, CURL_CSELECT_OUT);
                    if (!watch->removed) {
                        multi->arm(watch, fd);
                    }
                });
        }
    }

    void act(curl_socket_t fd, int events)
    {
        // The running count is not used. Finished transfers are found through collect instead.
        int running = 0;
        curl_multi_socket_action(multi_, fd, events, &running);
        collect();
    }

    void collect()
    {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = transfers_.find(easy);
            // A transfer that already ended, for example one that was cancelled, is no longer in
            // the map and is skipped.
            if (found == transfers_.end()) {
                continue;
            }
            finish(easy, outcome(*found->second, code));
        }
    }

    static HttpResult outcome(Transfer& transfer, CURLcode code)
    {
        return http::detail::transfer_outcome(transfer.easy.get(), transfer.sink, code);
    }

    // Looking the handle up first makes a second finish for the same handle a no-op. The Transfer,
    // with its handle, headers and body, is destroyed before `done` runs, and `done` is called
    // last.
    void finish(CURL* easy, HttpResult result)
    {
        const auto found = transfers_.find(easy);
        if (found == transfers_.end()) {
            return;
        }
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        transfers_.erase(found);
        curl_multi_remove_handle(multi_, easy);
        auto done = std::move(transfer->done);
        transfer.reset();
        done(std::move(result));
    }

    void cancel_all()
    {
        // Starts over from begin() each time, because finish erases the entry it ends.
        while (!transfers_.empty()) {
            finish(transfers_.begin()->first, fail(ErrorKind::Other, std::string(kCancelledMessage)));
        }
    }

    void release_sockets()
    {
        for (auto& [fd, watch] : sockets_) {
            // Marked as removed so any waits still pending do nothing when they fire.
            watch->removed = true;
            // libcurl closes its sockets itself: let go of them without closing.
            static_cast<void>(watch->descriptor.release());
        }
        sockets_.clear();
    }

    asio::strand<asio::any_io_executor> strand_;
    // None once the context is shut down.
    std::optional<asio::steady_timer> timer_;
    CURLM* multi_ = nullptr;
    std::unordered_map<curl_socket_t, std::shared_ptr<SocketWatch>> sockets_;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers_;
    bool shut_down_ = false;
    std::atomic<std::uint64_t> last_id_ {0};
};

// The clients' handle on their multi handle: when the last copy of a client
// goes, its transfers in flight end. Nothing else holds a multi handle for
// good, so no transfer keeps its client alive.
struct Owner {
    // Its destructor runs when the last client copy drops, and closes the Multi.
    explicit Owner(std::shared_ptr<Multi> m)
        : multi(std::move(m))
    { }
    ~Owner() { multi->close(); }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    std::shared_ptr<Multi> multi;
};

// Knows the multi handles of one I/O context and ends their transfers when the
// context is destroyed. A transfer's completion can hold the task waiting for
// it, and the task the client: without this, a transfer still in flight when
// its runtime ends would keep all of them alive to the end of the program.
class MultiRegistry final : public asio::execution_context::service {
public:
    static inline asio::execution_context::id id;

    explicit MultiRegistry(asio::execution_context& context)
        : asio::execution_context::service(context)
    { }

    // Prunes expired entries on every add, so the list grows only with live multis.
    void add(const std::shared_ptr<Multi>& multi)
    {
        std::lock_guard lock(mutex_);
        std::erase_if(multis_, [](const std::weak_ptr<Multi>& known) { return known.expired(); });
        multis_.push_back(multi);
    }

private:
    void shutdown() override
    {
        // Swaps the list out under the lock and shuts the multis down outside it. Locking each
        // weak pointer keeps that Multi alive during its shutdown.
        std::vector<std::weak_ptr<Multi>> multis;
        {
            std::lock_guard lock(mutex_);
            multis.swap(multis_);
        }
        for (const auto& known : multis) {
            if (auto multi = known.lock()) {
                multi->shut_down();
            }
        }
    }

    std::mutex mutex_;
    std::vector<std::weak_ptr<Multi>> multis_; // guarded by mutex_
};

} // namespace detail

namespace {

// Sets up the easy handle of a transfer; the transfer must not move afterwards.
std::expected<void, HttpError> configure(detail::Transfer& transfer)
{
    const Request& request = transfer.request;
    CURL* easy = transfer.easy.get();
    // The first header that cannot be sent fails the whole request.
    for (const auto& [name, value] : request.headers) {
        if (!http::detail::is_sendable_header(name, value)) {
            return fail(ErrorKind::Other, fmt::format("malformed header \"{}\"", name));
        }
        if (!http::detail::append_header(transfer.headers, name, value)) {
            return fail(ErrorKind::Other, "out of memory");
        }
    }
    if (request.method == Method::Post) {
        // libcurl would otherwise hold big bodies back waiting for "100 Continue".
        curl_slist* grown = curl_slist_append(transfer.headers.get(), "Expect:");
        if (grown == nullptr) {
            return fail(ErrorKind::Other, "out of memory");
        }
        // curl_slist_append returns the head of the list, which is the old head unless the list
        // was empty. Ownership of the old head is released before reset so it is not freed twice.
        static_cast<void>(transfer.headers.release());
        transfer.headers.reset(grown);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The body size is set explicitly, so bodies containing zero bytes are sent whole.
        // POSTFIELDS is not copied, which is why the transfer must not move.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    transfer.sink.body_limit = request.body_limit;
    // Redirects are followed only when max_redirects is above 0.
    http::detail::set_up_transfer(easy,
        http::detail::TransferOptions {request.url, request.max_redirects > 0, request.max_redirects,
            request.timeout, transfer.headers.get()},
        transfer.sink);
    // A POST stays a POST when it is redirected.
    curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    return {};
}

} // namespace

HttpClient::HttpClient(asio::any_io_executor executor, std::shared_ptr<detail::Multi> multi)
    : executor_(std::move(executor))
    , multi_(std::move(multi))
{ }

std::expected<HttpClient, HttpError> HttpClient::create(asio::any_io_executor executor)
{
    if (http::detail::ensure_curl_initialized() != CURLE_OK) {
        return fail(ErrorKind::Other, "libcurl could not start");
    }
    auto multi = std::make_shared<detail::Multi>(executor);
    if (!multi->valid()) {
        return fail(ErrorKind::Other, "libcurl could not make a multi handle");
    }
    // use_service creates the registry the first time it is used on this context.
    asio::use_service<detail::MultiRegistry>(asio::query(executor, asio::execution::context)).add(multi);
    // The client's copies share the owner; the pointer they use is the multi handle's.
    auto owner = std::make_shared<detail::Owner>(multi);
    // Aliasing constructor: copies point at the Multi but share the Owner's count, so dropping the
    // last copy runs ~Owner.
    return HttpClient(std::move(executor), std::shared_ptr<detail::Multi>(owner, multi.get()));
}

std::uint64_t HttpClient::start(Request request, std::move_only_function<void(HttpResult)> done) const
{
    // An embedded NUL would cut the URL short in libcurl's C string. Failures call `done` at once
    // on the caller's thread and return 0.
    if (request.url.find('\0') != std::string::npos || !scheme_allowed(request.url)) {
        done(fail(ErrorKind::InvalidUrl, "only http and https addresses are allowed"));
        return 0;
    }
    auto transfer = std::make_unique<detail::Transfer>();
    transfer->easy.reset(curl_easy_init());
    if (!transfer->easy) {
        done(fail(ErrorKind::Other, "libcurl could not make a request handle"));
        return 0;
    }
    transfer->request = std::move(request);
    if (auto configured = configure(*transfer); !configured) {
        done(std::unexpected(configured.error()));
        return 0;
    }
    transfer->done = std::move(done);
    transfer->id = multi_->next_id();
    // The id is read before `transfer` is moved away.
    const std::uint64_t id = transfer->id;
    multi_->add(std::move(transfer));
    return id;
}

void HttpClient::cancel(std::uint64_t transfer) const
{
    // 0 is what a failed start returns, so it is ignored.
    if (transfer != 0) {
        multi_->cancel(transfer);
    }
}

} // namespace orvo::net::async
