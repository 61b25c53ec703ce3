/*
 * Converts `SegmentMode` to and from its capitalised variant name and its lower-case document
 * text. Each forward conversion indexes a three-entry table by the enumerator's numeric value.
 * Each reverse lookup scans a table and returns the `all_modes` entry at the same position. So
 * `segment_mode_names`, `document_texts` and `all_modes` must all follow the enum's declaration
 * order.
 */
#include "model/segment_mode.hpp"

namespace model {

namespace {

// Lower-case spellings for the shared document, kept apart from the capitalised variant names that
// JSON and debug output use.
constexpr std::array<std::string_view, 3> document_texts {"skip", "show", "disabled"};
constexpr std::array<SegmentMode, 3> all_modes {SegmentMode::Skip, SegmentMode::Show, SegmentMode::Disabled};

} // namespace

std::string_view variant_name(SegmentMode mode)
{
    return segment_mode_names[static_cast<std::size_t>(mode)];
}

// Exact, case-sensitive match: "Skip" gives `Skip`, but "skip" gives none here and is accepted
// only by `segment_mode_from_document_text`.
std::optional<SegmentMode> segment_mode_from_name(std::string_view name)
{
    for (std::size_t i = 0; i < segment_mode_names.size(); ++i)
        if (segment_mode_names[i] == name)
            return all_modes[i];
    return std::nullopt;
}

std::string_view document_text(SegmentMode mode)
{
    return document_texts[static_cast<std::size_t>(mode)];
}

std::optional<SegmentMode> segment_mode_from_document_text(std::string_view text)
{
    for (std::size_t i = 0; i < document_texts.size(); ++i)
        if (document_texts[i] == text)
            return all_modes[i];
    return std::nullopt;
}

void debug_fmt(std::string& out, SegmentMode mode)
{
    out.append(variant_name(mode));
}

orvo::json::Value to_value(SegmentMode value)
{
    return orvo::json::Value(variant_name(value));
}

orvo::json::Result<void> read(const orvo::json::Value& value, SegmentMode& out)
{
    return orvo::json::read_unit_enum(value, out, std::span<const std::string_view>(segment_mode_names));
}

} // namespace model
