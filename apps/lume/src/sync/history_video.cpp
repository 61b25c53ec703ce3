/*
 * Reads the device's description of a watched video into a `Vid`. Only the url goes through the
 * strict record field reader, and an error there fails the read. Name, author, duration and the
 * largest thumbnail are then taken straight from the object. A missing or ill-formed value among
 * these only leaves that member empty. `text_of` and `largest_thumbnail` do those lenient reads.
 */
#include "sync/history_video.hpp"

#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

namespace {

// A null pointer, a non-string and an empty string all give nullopt, so an empty text counts as
// absent.
std::optional<std::string> text_of(const orvo::json::Value* value)
{
    if (value == nullptr || !value->is_string() || value->as_string().empty())
        return std::nullopt;
    return value->as_string();
}

// The source with the highest quality among {"sources": [{"url", "quality"}]}.
std::optional<std::string> largest_thumbnail(const orvo::json::Value& thumbnails)
{
    auto const* sources = thumbnails.find("sources");
    if (sources == nullptr || !sources->is_array())
        return std::nullopt;
    std::optional<std::string> best;
    // Starts at -1 so that a source with no quality, counted as 0, still beats it. For example,
    // sources [{url a}, {url b, quality 720}] pick a at 0, then b at 720. Ties keep the earlier
    // source, since the comparison is strict.
    std::int64_t best_quality = -1;
    for (auto const& source : sources->items()) {
        if (!source.is_object())
            continue;
        auto url = text_of(source.find("url"));
        if (!url)
            continue;
        std::int64_t quality = 0;
        // The read's result is discarded; a source without a `quality` member keeps the starting
        // 0.
        if (auto const* given = source.find("quality"))
            static_cast<void>(orvo::json::read(*given, quality));
        if (quality > best_quality) {
            best_quality = quality;
            best = std::move(url);
        }
    }
    return best;
}

} // namespace

orvo::json::Result<void> Vid::read(const orvo::json::Value& value, Vid& out)
{
    static constexpr std::array<orvo::json::FieldSpec, 1> fields {{{"url", true}}};
    Vid vid;
    // A url that fails to read fails the whole `Vid`, unlike the members read below.
    auto result = records::read_record_fields(value, fields, "struct Vid",
        [&](std::size_t, const orvo::json::Value& field) { return orvo::json::read(field, vid.url); });
    if (!result)
        return result;
    // The extra members are looked up only on an object; for any other value only the field reader
    // above has run.
    if (value.is_object()) {
        vid.name = text_of(value.find("name"));
        if (auto const* author = value.find("author"); author != nullptr && author->is_object()) {
            vid.author_name = text_of(author->find("name"));
            vid.author_url = text_of(author->find("url"));
        }
        if (auto const* duration = value.find("duration")) {
            std::uint32_t seconds = 0;
            if (orvo::json::read(*duration, seconds))
                vid.duration_s = seconds;
        }
        if (auto const* thumbnails = value.find("thumbnails");
            thumbnails != nullptr && thumbnails->is_object())
            vid.thumbnail_url = largest_thumbnail(*thumbnails);
    }
    out = std::move(vid);
    return {};
}

} // namespace device_sync
