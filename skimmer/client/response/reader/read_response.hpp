#pragma once

#include "skimmer/client/response/reader/json_document.hpp"
#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/read_error.hpp"

#include <expected>
#include <string_view>

namespace skimmer::client::response {

// The entry reader of a top-level record: parses the whole body once and reads it as T.
// The error, from parsing or reading, carries the line and column of the value at fault;
// error texts never quote a syntax error's input. The body need only live for the call.
template<class T, auto Reader = &JsonRead<T>::read>
[[nodiscard]] std::expected<T, ReadError> read_response(std::string_view body)
{
    auto document = JsonDocument::parse(body);
    if (!document) {
        return std::unexpected(std::move(document.error()));
    }
    auto record = Reader(document->root());
    if (!record) {
        return std::unexpected(document->locate(std::move(record.error())));
    }
    return record;
}

} // namespace skimmer::client::response
