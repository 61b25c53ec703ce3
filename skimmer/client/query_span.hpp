#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/execution.hpp>
#include <asio/prefer.hpp>
#include <asio/query.hpp>
#include <asio/require.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace skimmer::client {

// A query's diagnostic span: while a task runs inside it, every line the
// client's logger writes on that thread starts with the span's text, such as
// `search{query="abc"}: `. A span follows its task across the runtime's worker
// threads: it is entered whenever the task resumes and left whenever it pauses,
// so the lines of what the task awaits (a version lookup it waits for, a
// visitor-data fetch) fall inside it, and a background task it starts does not.
class QuerySpan {
public:
    // Marks the calling thread as inside `text` (none: outside every span) until
    // the scope ends; scopes nest.
    class Scope {
    public:
        explicit Scope(const std::string* text) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const std::string* previous_;
    };

    // The span the calling thread is inside, or none.
    [[nodiscard]] static const std::string* current() noexcept;
};

// Whether the client's logger writes anything at all (defined beside the logger).
[[nodiscard]] bool span_logging_enabled() noexcept;

// An executor that runs every function it is given inside a span, on the
// executor it wraps.
template<class Inner> class SpanExecutor {
public:
    SpanExecutor(Inner inner, std::shared_ptr<const std::string> span) noexcept
        : inner_(std::move(inner))
        , span_(std::move(span))
    { }

    template<class Property>
    auto query(const Property& property) const noexcept
        -> decltype(asio::query(std::declval<const Inner&>(), property))
    {
        return asio::query(inner_, property);
    }

    template<class Property>
    auto require(const Property& property) const noexcept
        -> SpanExecutor<std::decay_t<decltype(asio::require(std::declval<const Inner&>(), property))>>
    {
        return {asio::require(inner_, property), span_};
    }

    template<class Property>
    auto prefer(const Property& property) const noexcept
        -> SpanExecutor<std::decay_t<decltype(asio::prefer(std::declval<const Inner&>(), property))>>
    {
        return {asio::prefer(inner_, property), span_};
    }

    template<class Function> void execute(Function&& function) const
    {
        asio::execution::execute(
            inner_, [span = span_, function = std::forward<Function>(function)]() mutable {
                QuerySpan::Scope scope(span.get());
                std::move(function)();
            });
    }

    friend bool operator==(const SpanExecutor& a, const SpanExecutor& b) noexcept
    {
        return a.inner_ == b.inner_ && a.span_ == b.span_;
    }
    friend bool operator!=(const SpanExecutor& a, const SpanExecutor& b) noexcept { return !(a == b); }

private:
    template<class> friend class SpanExecutor;

    Inner inner_;
    std::shared_ptr<const std::string> span_;
};

// Runs `task` inside the span `text` and returns its value. With logging
// switched off entirely, no span is made and the task runs as it is.
template<class T> asio::awaitable<T> in_span(std::string text, asio::awaitable<T> task)
{
    if (!span_logging_enabled()) {
        co_return co_await std::move(task);
    }
    auto executor = co_await asio::this_coro::executor;
    SpanExecutor<asio::any_io_executor> spanned(
        std::move(executor), std::make_shared<const std::string>(std::move(text)));
    co_return co_await asio::co_spawn(asio::any_io_executor(spanned), std::move(task), asio::use_awaitable);
}

} // namespace skimmer::client
