/*
 * Reads a device's history payload, a JSON array of records, into `Hist` values, and lists the
 * urls those items carry. `read_history` hands each array element to `Hist::read`. That function
 * walks the record's fields through `records::read_record_fields` and reads the video through
 * `Vid::read`. Any element that fails to read fails the whole list. `history_urls` then picks the
 * urls that are present, in list order.
 */
#include "sync/history_item.hpp"

#include "sync/record_fields.hpp"

#include <array>

namespace device_sync {

orvo::json::Result<void> Hist::read(const orvo::json::Value& value, Hist& out)
{
    // The device's own order: the video, the playback position, the watch time.
    static constexpr std::array<orvo::json::FieldSpec, 3> fields {
        {{"video", true}, {"position", true}, {"date", true}}};
    Hist hist;
    // The callback gets each field's index in the order of `fields`. Index 1 (position) is
    // ignored. Index 2 sets the date only when it reads as a whole int64. Index 0 is the video:
    // null clears it, and a `Vid::read` error fails the item.
    auto result = records::read_record_fields(value, fields, "struct Hist",
        [&](std::size_t index, const orvo::json::Value& field) -> orvo::json::Result<void> {
            if (index == 1)
                return {};
            if (index == 2) {
                std::int64_t seconds = 0;
                // A date that does not read is dropped and `date` stays empty; the item still
                // reads.
                if (orvo::json::read(field, seconds))
                    hist.date = seconds;
                return {};
            }
            if (field.is_null()) {
                hist.video.reset();
                return {};
            }
            Vid vid;
            if (auto read = Vid::read(field, vid); !read)
                return read;
            hist.video = std::move(vid);
            return {};
        });
    if (!result)
        return result;
    // `out` is assigned only after every field read succeeded, so a failing item leaves the
    // caller's value as it was.
    out = std::move(hist);
    return {};
}

orvo::json::Result<std::vector<Hist>> read_history(std::string_view json)
{
    return records::read_payload<std::vector<Hist>>(
        json, [](const orvo::json::Value& value, std::vector<Hist>& out) -> orvo::json::Result<void> {
            if (!value.is_array())
                return std::unexpected(orvo::json::invalid_type(value, "a sequence"));
            out.reserve(value.items().size());
            for (auto const& item : value.items()) {
                Hist hist;
                // The first item that fails ends the loop, and its error is returned for the whole
                // payload.
                if (auto read = Hist::read(item, hist); !read)
                    return read;
                out.push_back(std::move(hist));
            }
            return {};
        });
}

std::vector<std::string> history_urls(const std::vector<Hist>& items)
{
    std::vector<std::string> urls;
    // Skips items without a video or whose video has no url.
    for (auto const& item : items)
        if (item.video && item.video->url)
            urls.push_back(*item.video->url);
    return urls;
}

} // namespace device_sync
