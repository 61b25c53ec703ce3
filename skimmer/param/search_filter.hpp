#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace skimmer::param::search_filter {

enum class SearchSort : std::uint8_t { Rating = 1, Date, Views };
// Each feature is its field number in the encoded filter.
enum class SearchFeature : std::uint8_t {
    IsHd = 4,
    Subtitles = 5,
    CCommons = 6,
    Is3d = 7,
    IsLive = 8,
    Is4k = 14,
    Is360 = 15,
    IsHdr = 25,
    IsVr180 = 26,
};
enum class SearchDate : std::uint8_t { Hour = 1, Day, Week, Month, Year };
enum class SearchItemType : std::uint8_t { Video = 1, Channel, Playlist };
enum class SearchLength : std::uint8_t { Short = 1, Long, Medium };

// The criteria of a filtered search.
struct SearchFilter {
    std::optional<SearchSort> sort;
    std::set<SearchFeature> features;
    std::optional<SearchDate> date;
    std::optional<SearchItemType> item_type;
    std::optional<SearchLength> length;
    bool verbatim = false;

    // The search body's "params": a protobuf message (1: sort; 2: a message of
    // 1: date, 2: item type, 3: length and one true field per feature; 8: a
    // message whose field 1 is 1 for a verbatim search), base64 with padding,
    // then percent-encoded. Absent criteria are left out.
    [[nodiscard]] std::string encode() const;
    [[nodiscard]] std::string debug() const;

    bool operator==(const SearchFilter&) const = default;
};

} // namespace skimmer::param::search_filter
