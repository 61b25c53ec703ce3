/*
 * Fetches a video's segments from the segment service and turns the JSON answer into playable,
 * start-ordered model segments. fetch_segments asks for every known category at once. A 404 comes
 * back as JSON null, which parse_segments reads as no segments, the same as any other answer that
 * is not an array. Elements are read one by one. Any element with a missing field, a non-string
 * category, an unknown category or a non-array "segment" is skipped without a word. Only elements
 * with unplayable bounds are logged before being dropped.
 */
#include "community/segments.hpp"

#include "community/logger.hpp"
#include "community/service_request.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/base/json/writer.hpp"

#include <algorithm>

namespace api {
namespace {

// The category keys as one compact JSON array: ["sponsor","selfpromo",...].
std::string categories_text()
{
    // Lists every category so the request names each one explicitly; a category added to
    // model::all_sponsor_categories is requested with no change here.
    orvo::json::Writer writer;
    writer.begin_array();
    for (const model::SponsorCategory category : model::all_sponsor_categories) {
        writer.value(model::category_key(category));
    }
    writer.end_array();
    return writer.take();
}

// Integers and floats both count as numbers and are read as double; anything else, or a missing
// element, gives the caller's fallback.
double number_or(const orvo::json::Value* value, double fallback)
{
    return value != nullptr && value->is_number() ? value->as_float() : fallback;
}

} // namespace

std::expected<std::vector<model::Segment>, ServiceError> fetch_segments(const orvo::net::http::Client& client,
    std::string_view video_id, const model::ServiceEndpoints& endpoints)
{
    // NotFound::IsEmpty makes a 404 answer a JSON null, which parse_segments turns into an empty
    // list rather than an error.
    auto body = get_service_json(client, endpoints.sponsorblock, "/api/skipSegments",
        {{"videoID", std::string(video_id)}, {"categories", categories_text()}}, NotFound::IsEmpty);
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    return parse_segments(*body);
}

std::vector<model::Segment> parse_segments(const orvo::json::Value& body)
{
    std::vector<model::Segment> segments;
    if (!body.is_array()) {
        return segments;
    }
    for (const orvo::json::Value& element : body.items()) {
        const orvo::json::Value* category_text = element.find("category");
        if (category_text == nullptr || !category_text->is_string()) {
            continue;
        }
        const auto category = model::category_from_key(category_text->as_string());
        const orvo::json::Value* bounds = element.find("segment");
        if (!category || bounds == nullptr || !bounds->is_array()) {
            continue;
        }
        const auto& items = bounds->items();
        // "segment":[] gives start 0 and end 0. "segment":[12.5] gives start 12.5 and, because end
        // falls back to start, end 12.5. Extra array items past the second are ignored.
        const double start = number_or(items.empty() ? nullptr : &items[0], 0.0);
        const double end = number_or(items.size() < 2 ? nullptr : &items[1], start);
        // Missing, non-integer or oversized "votes" become 0 through integer_member.
        model::Segment segment {*category, start, end, integer_member(element, "votes")};
        // The bounds come from anyone who submits to the service: a segment that cannot be
        // played through is never shown or skipped.
        if (!model::has_playable_bounds(segment)) {
            logger()->warn(
                "dropped a {} segment with the bounds [{}, {})", model::category_key(*category), start, end);
            continue;
        }
        segments.push_back(segment);
    }
    // A stable sort, so segments with equal starts stay in the order the service listed them;
    // std::sort would not promise that.
    std::stable_sort(segments.begin(), segments.end(),
        [](const model::Segment& a, const model::Segment& b) { return a.start < b.start; });
    return segments;
}

} // namespace api
