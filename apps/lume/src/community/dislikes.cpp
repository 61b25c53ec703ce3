/*
 * Fetches a video's dislike count from the /votes path of the dislike endpoint and reads its
 * "dislikes" member. Transport, status and JSON failures from get_service_json pass through
 * unchanged, and a 404 counts as an error because the default NotFound::IsError is used. A body
 * without a usable count fails with its own message.
 */
#include "community/dislikes.hpp"

#include "community/service_request.hpp"

namespace api {

std::expected<std::uint64_t, ServiceError> fetch_dislikes(const orvo::net::http::Client& client,
    std::string_view video_id, const model::ServiceEndpoints& endpoints)
{
    auto body = get_service_json(
        client, endpoints.return_youtube_dislike, "/votes", {{"videoId", std::string(video_id)}});
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    if (const auto dislikes = dislikes_field(*body)) {
        return *dislikes;
    }
    return std::unexpected(ServiceError {"no dislikes field in RYD response"});
}

std::optional<std::uint64_t> dislikes_field(const orvo::json::Value& body)
{
    const orvo::json::Value* dislikes = body.find("dislikes");
    if (dislikes == nullptr || dislikes->type() != orvo::json::Value::Type::UInt) {
        return std::nullopt;
    }
    return dislikes->as_uint();
}

} // namespace api
