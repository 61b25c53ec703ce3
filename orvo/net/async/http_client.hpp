#pragma once

#include "orvo/net/async/request.hpp"
#include "orvo/net/http/http_error.hpp"
#include "orvo/net/http/response.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string_view>

namespace orvo::net::async {

namespace detail {
class Multi;
}

using HttpResult = std::expected<http::Response, http::HttpError>;

inline constexpr std::string_view kCancelledMessage = "the request was cancelled";

// An asynchronous HTTP client on libcurl's multi interface, driven by the I/O
// context of the executor it is made with: sockets are watched by that
// context's reactor, and every libcurl call runs on one strand of it. No thread
// is made per request.
//
// Thread-safe: copies share one multi handle and its connection pool; `send`
// may be called from any thread or task. Every status is an answer; transport
// failures, time-outs, refused addresses and bodies over the request's cap are
// errors. Every response header is returned, in order.
//
// When the last copy goes, the transfers still in flight end as cancelled; when
// the context is destroyed, so do those of every client made on it. Drop every
// copy before the context: a client that outlives it must not be used.
class HttpClient {
public:
    [[nodiscard]] static std::expected<HttpClient, http::HttpError> create(asio::any_io_executor executor);

    // Starts the request and calls `done` once with its outcome, on an
    // unspecified thread of the context. The answer is the transfer's number
    // for `cancel`.
    std::uint64_t start(Request request, std::move_only_function<void(HttpResult)> done) const;

    // Ends a transfer still in flight: its `done` gets an `ErrorKind::Other`
    // error with `kCancelledMessage`. A finished or unknown transfer is left alone.
    void cancel(std::uint64_t transfer) const;

    // The request as a task step. Cancelling the step (a cancellation slot on
    // the token, such as a race with a timer) cancels the transfer.
    template<class CompletionToken = asio::use_awaitable_t<>>
    auto send(Request request, CompletionToken&& token = {}) const
    {
        return asio::async_initiate<CompletionToken, void(HttpResult)>(
            [self = *this](auto handler, Request request) {
                auto executor = asio::get_associated_executor(handler, self.executor_);
                auto slot = asio::get_associated_cancellation_slot(handler);
                const std::uint64_t transfer = self.start(
                    std::move(request), [handler = std::move(handler), executor](HttpResult result) mutable {
                        asio::post(
                            executor, [handler = std::move(handler), result = std::move(result)]() mutable {
                                std::move(handler)(std::move(result));
                            });
                    });
                if (slot.is_connected()) {
                    // Weakly: a task waiting for its answer does not keep the client alive.
                    slot.assign([owner = std::weak_ptr(self.multi_), transfer](asio::cancellation_type) {
                        if (auto multi = owner.lock()) {
                            HttpClient(asio::any_io_executor(), std::move(multi)).cancel(transfer);
                        }
                    });
                }
            },
            token, std::move(request));
    }

private:
    HttpClient(asio::any_io_executor executor, std::shared_ptr<detail::Multi> multi);

    asio::any_io_executor executor_;
    std::shared_ptr<detail::Multi> multi_;
};

} // namespace orvo::net::async
