/*
 * Reads the service's error body in two levels. ErrorResponse requires "error", and that value is
 * read by ErrorResponseContent, which requires a "message" string. The string_view overload passes
 * the raw body to read_response instead.
 */
#include "skimmer/client/response/error_response.hpp"

#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response {

std::expected<ErrorResponseContent, ReadError> ErrorResponseContent::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ErrorResponseContent>(
        "ErrorResponseContent", required_field<&ErrorResponseContent::message>("message"));
    return layout.read(value);
}

std::expected<ErrorResponse, ReadError> ErrorResponse::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<ErrorResponse>("ErrorResponse", required_field<&ErrorResponse::error>("error"));
    return layout.read(value);
}

std::expected<ErrorResponse, ReadError> ErrorResponse::deserialize(std::string_view body)
{
    return read_response<ErrorResponse>(body);
}

} // namespace skimmer::client::response
