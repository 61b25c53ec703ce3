/*
 * Shared request path for the community services. Joins a base address and a path, sends a GET
 * with form-encoded query pairs, and turns each kind of failure into a ServiceError whose message
 * is shown to the user. The caller chooses whether a 404 is an error or an empty answer.
 * integer_member reads JSON integers into int64 for callers such as the segment parser.
 */
#include "community/service_request.hpp"

#include "orvo/base/json/parse.hpp"

#include <limits>

namespace api {

std::expected<orvo::json::Value, ServiceError> get_service_json(const orvo::net::http::Client& client,
    std::string_view base, std::string_view path, std::vector<std::pair<std::string, std::string>> query,
    NotFound not_found)
{
    orvo::net::http::GetOptions options;
    options.query = std::move(query);
    std::string url(base);
    // Strips every trailing slash so a path starting with "/" joins cleanly: base "svc//" with
    // path "/votes" gives "svc/votes".
    while (url.ends_with('/')) {
        url.pop_back();
    }
    url += path;
    auto response = client.get(url, options);
    if (!response) {
        return std::unexpected(ServiceError {std::move(response.error().message)});
    }
    // Checked before is_success, since a 404 would otherwise fall into the status error.
    if (response->status == 404 && not_found == NotFound::IsEmpty) {
        return orvo::json::Value();
    }
    if (!response->is_success()) {
        return std::unexpected(ServiceError {fmt::format("HTTP status {}", response->status)});
    }
    auto body = orvo::json::parse(response->body);
    if (!body) {
        return std::unexpected(
            ServiceError {fmt::format("response is not JSON: {}", body.error().to_string())});
    }
    return std::move(*body);
}

std::int64_t integer_member(const orvo::json::Value& object, std::string_view name)
{
    const orvo::json::Value* member = object.find(name);
    if (member == nullptr) {
        return 0;
    }
    if (member->type() == orvo::json::Value::Type::Int) {
        return member->as_int();
    }
    // A UInt above the int64 maximum, such as 2^63, falls through to 0 instead of wrapping
    // negative.
    if (member->type() == orvo::json::Value::Type::UInt
        && member->as_uint() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(member->as_uint());
    }
    return 0;
}

} // namespace api
