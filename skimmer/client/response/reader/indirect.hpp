#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/json_value.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <memory>
#include <utility>

namespace skimmer::client::response {

// A value kept on the heap, so that a record may hold a record of its own type (a list item
// that wraps one nested item). It copies and compares as the value it holds. A moved-from
// `Indirect` holds nothing and may only be assigned to or destroyed.
template<class T> class Indirect {
public:
    Indirect()
        : value_(std::make_unique<T>())
    { }
    explicit Indirect(T value)
        : value_(std::make_unique<T>(std::move(value)))
    { }
    Indirect(const Indirect& other)
        : value_(std::make_unique<T>(*other.value_))
    { }
    Indirect(Indirect&&) noexcept = default;
    Indirect& operator=(const Indirect& other)
    {
        if (this != &other) {
            value_ = std::make_unique<T>(*other.value_);
        }
        return *this;
    }
    Indirect& operator=(Indirect&&) noexcept = default;
    ~Indirect() = default;

    [[nodiscard]] T& operator*() { return *value_; }
    [[nodiscard]] const T& operator*() const { return *value_; }
    [[nodiscard]] T* operator->() { return value_.get(); }
    [[nodiscard]] const T* operator->() const { return value_.get(); }

    friend bool operator==(const Indirect& a, const Indirect& b) { return *a.value_ == *b.value_; }

private:
    std::unique_ptr<T> value_;
};

template<class T> struct JsonRead<Indirect<T>> {
    [[nodiscard]] static std::expected<Indirect<T>, ReadError> read(JsonValue value)
    {
        auto read = JsonRead<T>::read(value);
        if (!read) {
            return std::unexpected(std::move(read.error()));
        }
        return Indirect<T>(std::move(*read));
    }
};

} // namespace skimmer::client::response
