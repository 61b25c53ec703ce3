/*
 * Builds the base64, percent-encoded protobuf "params" value of a filtered search by hand, and
 * renders a filter as readable text for diagnostics. The varint helpers write protobuf wire format
 * into byte vectors. encode() fills one vector for the top-level message and a second one for the
 * nested filter message, then embeds the second as a length-delimited field. The name() overloads
 * and option() serve only debug().
 */
#include "skimmer/param/search_filter.hpp"

#include "orvo/crypto/base64.hpp"
#include "orvo/net/http/percent_encode.hpp"

#include <fmt/format.h>

#include <string_view>
#include <vector>

namespace skimmer::param::search_filter {
namespace {

// Base-128 varint: seven bits per byte, low bits first, with the high bit set on every byte but
// the last; for example 300 becomes 0xAC 0x02. The cast keeps only the low eight bits, which the
// OR has already marked as continued.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_varint_field(std::vector<std::uint8_t>& out, std::uint32_t field, std::uint64_t value)
{
    // The key is the field number shifted left three bits, with wire type 0 (varint) in the low
    // bits; field 1 with value 2 gives the bytes 0x08 0x02.
    put_varint(out, std::uint64_t {field} << 3);
    put_varint(out, value);
}

void put_message_field(
    std::vector<std::uint8_t>& out, std::uint32_t field, const std::vector<std::uint8_t>& message)
{
    // Wire type 2 (length-delimited): the key, the byte count, then the nested message's bytes;
    // both the filters and the spelling message are embedded this way.
    put_varint(out, (std::uint64_t {field} << 3) | 2);
    put_varint(out, message.size());
    out.insert(out.end(), message.begin(), message.end());
}

std::string_view name(SearchSort value)
{
    switch (value) {
    case SearchSort::Rating:
        return "Rating";
    case SearchSort::Date:
        return "Date";
    case SearchSort::Views:
        return "Views";
    }
    return {};
}

std::string_view name(SearchFeature value)
{
    switch (value) {
    case SearchFeature::IsHd:
        return "IsHd";
    case SearchFeature::Subtitles:
        return "Subtitles";
    case SearchFeature::CCommons:
        return "CCommons";
    case SearchFeature::Is3d:
        return "Is3d";
    case SearchFeature::IsLive:
        return "IsLive";
    case SearchFeature::Is4k:
        return "Is4k";
    case SearchFeature::Is360:
        return "Is360";
    case SearchFeature::IsHdr:
        return "IsHdr";
    case SearchFeature::IsVr180:
        return "IsVr180";
    }
    return {};
}

std::string_view name(SearchDate value)
{
    switch (value) {
    case SearchDate::Hour:
        return "Hour";
    case SearchDate::Day:
        return "Day";
    case SearchDate::Week:
        return "Week";
    case SearchDate::Month:
        return "Month";
    case SearchDate::Year:
        return "Year";
    }
    return {};
}

std::string_view name(SearchItemType value)
{
    switch (value) {
    case SearchItemType::Video:
        return "Video";
    case SearchItemType::Channel:
        return "Channel";
    case SearchItemType::Playlist:
        return "Playlist";
    }
    return {};
}

std::string_view name(SearchLength value)
{
    switch (value) {
    case SearchLength::Short:
        return "Short";
    case SearchLength::Long:
        return "Long";
    case SearchLength::Medium:
        return "Medium";
    }
    return {};
}

// Renders a present value as Some(name) and an absent one as None, for example Some(Date).
template<class T> std::string option(const std::optional<T>& value)
{
    return value ? fmt::format("Some({})", name(*value)) : std::string("None");
}

} // namespace

std::string SearchFilter::encode() const
{
    std::vector<std::uint8_t> message;
    // Enum values are written as their numbers, so a filter with only sort Date yields the bytes
    // 0x08 0x02, which is CAI= in base64 before percent-encoding.
    if (sort) {
        put_varint_field(message, 1, static_cast<std::uint64_t>(*sort));
    }
    std::vector<std::uint8_t> filters;
    if (date) {
        put_varint_field(filters, 1, static_cast<std::uint64_t>(*date));
    }
    if (item_type) {
        put_varint_field(filters, 2, static_cast<std::uint64_t>(*item_type));
    }
    if (length) {
        put_varint_field(filters, 3, static_cast<std::uint64_t>(*length));
    }
    // A std::set iterates in ascending enum order, so feature fields come out in increasing field
    // number and equal filters always encode to the same text; Is4k writes key 0x70 and then value
    // 1.
    for (const SearchFeature feature : features) {
        put_varint_field(filters, static_cast<std::uint32_t>(feature), 1);
    }
    // An empty nested message is left out rather than written as a zero-length field 2.
    if (!filters.empty()) {
        put_message_field(message, 2, filters);
    }
    if (verbatim) {
        std::vector<std::uint8_t> spelling;
        put_varint_field(spelling, 1, 1);
        put_message_field(message, 8, spelling);
    }
    return orvo::net::http::percent_encode(
        orvo::crypto::encode_base64(message, orvo::crypto::Base64Variant::Standard));
}

std::string SearchFilter::debug() const
{
    std::string feature_names;
    // Names are joined with ", " in set order, giving for example features: {IsHd, Is4k}.
    for (const SearchFeature feature : features) {
        feature_names += feature_names.empty() ? "" : ", ";
        feature_names += name(feature);
    }
    return fmt::format(
        "SearchFilter {{ sort: {}, features: {{{}}}, date: {}, item_type: {}, length: {}, verbatim: {} }}",
        option(sort), feature_names, option(date), option(item_type), option(length), verbatim);
}

} // namespace skimmer::param::search_filter
