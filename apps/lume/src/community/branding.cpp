/*
 * Fetches community branding for a video and picks one title and one thumbnail from it.
 * `fetch_branding` asks the branding service for the video's JSON, and `pick_branding` reads its
 * "titles" and "thumbnails" arrays. Both arrays choose their entry through `best_entry`, which
 * ranks entries by `branding_score`: "original" entries are left out, unlocked entries score by
 * their votes, and locked ones get a large bonus. The thumbnail is not an address from the JSON;
 * it is built from the thumbnail service, the video id and the entry's timestamp.
 */
#include "community/branding.hpp"

#include "community/service_request.hpp"
#include "orvo/net/http/percent_encode.hpp"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <limits>

namespace api {
namespace {

// For example, a locked entry with 0 votes scores 1'000'000 and outranks an unlocked one with
// 999'999 votes.
constexpr std::int64_t kLockBonus = 1'000'000;

// The shortest decimal that reads back exactly, never in exponent form: 42 or 42.25.
std::string plain_decimal(double value)
{
    // The longest fixed forms are those of the largest doubles (309 integral digits) and of
    // the smallest (about 330 characters of leading zeros and digits).
    std::array<char, 400> buffer {};
    // Fixed format without a precision gives the shortest round-tripping digits, so 12.5 gives
    // "12.5" and 1e-7 gives "0.0000001".
    const auto written
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (written.ec != std::errc()) {
        // This fallback can produce exponent form.
        return fmt::format("{}", value);
    }
    return std::string(buffer.data(), written.ptr);
}

// The accepted entry of `array_name` with the highest score, the later one winning ties.
const orvo::json::Value* best_entry(
    const orvo::json::Value& body, std::string_view array_name, bool (*eligible)(const orvo::json::Value&))
{
    const orvo::json::Value* entries = body.find(array_name);
    if (entries == nullptr || !entries->is_array()) {
        return nullptr;
    }
    const orvo::json::Value* best = nullptr;
    std::int64_t best_score = 0;
    for (const orvo::json::Value& entry : entries->items()) {
        const auto score = branding_score(entry);
        // An entry that has no score or fails the filter is never chosen. Without any acceptable
        // entry the result is null.
        if (!score || !eligible(entry)) {
            continue;
        }
        // The null check makes the starting `best_score` irrelevant; `>=` lets a later entry win
        // ties.
        if (best == nullptr || *score >= best_score) {
            best = &entry;
            best_score = *score;
        }
    }
    return best;
}

} // namespace

std::expected<Branding, ServiceError> fetch_branding(const orvo::net::http::Client& client,
    std::string_view video_id, const model::ServiceEndpoints& endpoints)
{
    auto body = get_service_json(
        client, endpoints.sponsorblock, "/api/branding", {{"videoID", std::string(video_id)}});
    if (!body) {
        return std::unexpected(std::move(body.error()));
    }
    // A failed request passes its service error through unchanged.
    return pick_branding(*body, video_id, endpoints.dearrow_thumbnails);
}

Branding pick_branding(
    const orvo::json::Value& body, std::string_view video_id, std::string_view thumbnail_service)
{
    Branding branding;
    const auto any_entry = [](const orvo::json::Value&) { return true; };
    if (const orvo::json::Value* title_entry = best_entry(body, "titles", any_entry)) {
        if (const orvo::json::Value* title = title_entry->find("title");
            title != nullptr && title->is_string()) {
            branding.title = title->as_string();
        }
    }
    // Thumbnails need a numeric timestamp, which is why the timestamp lookup below is never null.
    const auto has_timestamp = [](const orvo::json::Value& entry) {
        const orvo::json::Value* timestamp = entry.find("timestamp");
        return timestamp != nullptr && timestamp->is_number();
    };
    if (const orvo::json::Value* thumbnail = best_entry(body, "thumbnails", has_timestamp)) {
        // Trailing slashes are stripped so that a service address with or without them gives the
        // same result.
        while (thumbnail_service.ends_with('/')) {
            thumbnail_service.remove_suffix(1);
        }
        // The id is percent-encoded because it goes into a query string.
        branding.thumbnail_url = fmt::format("{}/api/v1/getThumbnail?videoID={}&time={}", thumbnail_service,
            orvo::net::http::percent_encode(video_id),
            plain_decimal(thumbnail->find("timestamp")->as_float()));
    }
    return branding;
}

std::optional<std::int64_t> branding_score(const orvo::json::Value& entry)
{
    if (const orvo::json::Value* original = entry.find("original");
        original != nullptr && original->is_bool() && original->as_bool()) {
        return std::nullopt;
    }
    const std::int64_t votes = integer_member(entry, "votes");
    const orvo::json::Value* locked = entry.find("locked");
    if (locked != nullptr && locked->is_bool()) {
        // An unlocked entry with negative votes is dropped, but a locked one keeps them. For
        // example, a locked entry with -3 votes scores 999'997.
        if (!locked->as_bool() && votes < 0) {
            return std::nullopt;
        }
        if (!locked->as_bool()) {
            return votes;
        }
        // Saturates at the largest int64 instead of overflowing.
        return votes > std::numeric_limits<std::int64_t>::max() - kLockBonus
            ? std::numeric_limits<std::int64_t>::max()
            : votes + kLockBonus;
    }
    // Without a boolean "locked", the entry is treated like an unlocked one.
    if (votes < 0) {
        return std::nullopt;
    }
    return votes;
}

} // namespace api
