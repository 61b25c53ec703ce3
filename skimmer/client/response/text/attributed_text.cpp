/*
 * Reads an attributed text, a content string with command, style and attachment runs, and splits
 * it into text components. Each run list is silent, so a run that fails to read is dropped.
 * into_components orders command runs and styled style runs by start, then walks the content by
 * UTF-16 position, emitting gaps, run texts and the tail.
 */
#include "skimmer/client/response/text/attributed_text.hpp"

#include "orvo/base/text.hpp"
#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/value_enum.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

namespace skimmer::client::response {

using client::response::text::Strikethrough;
using client::response::text::WeightLabel;

// Has a catch-all, so any string other than FONT_WEIGHT_MEDIUM reads as Other instead of failing;
// a value that is not a string still fails.
std::expected<WeightLabel, ReadError> JsonRead<WeightLabel>::read(JsonValue value)
{
    static constexpr auto layout = value_enum_with_catch_all<WeightLabel>(
        WeightLabel::Other, EnumName<WeightLabel> {"FONT_WEIGHT_MEDIUM", WeightLabel::FontWeightMedium});
    return layout.read(value);
}

std::expected<Strikethrough, ReadError> JsonRead<Strikethrough>::read(JsonValue value)
{
    static constexpr auto layout = value_enum_with_catch_all<Strikethrough>(
        Strikethrough::Other, EnumName<Strikethrough> {"LINE_STYLE_SINGLE", Strikethrough::LineStyleSingle});
    return layout.read(value);
}

} // namespace skimmer::client::response

namespace skimmer::client::response::text {

using namespace client::response;

std::expected<AccessibilityInfo, ReadError> AccessibilityInfo::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AccessibilityInfo>(
        "AccessibilityInfo", required_field<&AccessibilityInfo::accessibility_label>("accessibilityLabel"));
    return layout.read(value);
}

std::expected<AttributedTextOnTapOptions, ReadError> AttributedTextOnTapOptions::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<AttributedTextOnTapOptions>("AttributedTextOnTapOptions",
        required_field<&AttributedTextOnTapOptions::accessibility_info>("accessibilityInfo"));
    return layout.read(value);
}

std::expected<CommandRun, ReadError> CommandRun::deserialize(JsonValue value)
{
    // startIndex, length and onTap are required, so a run lacking any of them fails and is dropped
    // by the list in AttributedText.
    static constexpr auto layout
        = record_layout<CommandRun>("CommandRun", required_field<&CommandRun::start_index>("startIndex"),
            required_field<&CommandRun::length>("length"), required_field<&CommandRun::on_tap>("onTap"),
            default_on_error_field<&CommandRun::on_tap_options>("onTapOptions"));
    return layout.read(value);
}

std::expected<StyleRun, ReadError> StyleRun::deserialize(JsonValue value)
{
    // Only the positions are required; weightLabel, italic and strikethrough may be absent.
    static constexpr auto layout = record_layout<StyleRun>("StyleRun",
        required_field<&StyleRun::start_index>("startIndex"), required_field<&StyleRun::length>("length"),
        default_field<&StyleRun::weight_label>("weightLabel"), default_field<&StyleRun::italic>("italic"),
        default_field<&StyleRun::strikethrough>("strikethrough"));
    return layout.read(value);
}

std::expected<AttributedText, ReadError> AttributedText::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<AttributedText>("AttributedText", required_field<&AttributedText::content>("content"),
            default_field<&AttributedText::command_runs, silent_list<CommandRun>>("commandRuns"),
            default_field<&AttributedText::style_runs, silent_list<StyleRun>>("styleRuns"),
            default_field<&AttributedText::attachment_runs, silent_list<AttachmentRun>>("attachmentRuns"));
    return layout.read(value);
}

namespace {

// Walks a UTF-8 text by UTF-16 positions: a character outside the Basic Multilingual Plane
// counts two units, any other one.
class Utf16Cursor {
public:
    explicit Utf16Cursor(std::string_view text)
        : text_(text)
    { }

    // Takes the characters from the cursor while it is below `limit`.
    std::string_view take_until(std::uint64_t limit)
    {
        const std::size_t start = byte_;
        // Stops before the first character that begins at or past limit, but a surrogate pair
        // starting just below it is taken whole. For content a, then a four-byte character, then
        // b, take_until(2) returns the first five bytes and leaves units_ at 3.
        while (byte_ < text_.size() && units_ < limit) {
            const auto lead = static_cast<unsigned char>(text_[byte_]);
            std::size_t length = 1;
            // The length comes from the lead byte alone; a stray continuation byte counts as a
            // one-byte, one-unit character.
            if (lead >= 0xF0) {
                length = 4;
            } else if (lead >= 0xE0) {
                length = 3;
            } else if (lead >= 0xC0) {
                length = 2;
            }
            // Clamped so a sequence cut off by the end of the text cannot carry the offset past
            // it.
            byte_ = std::min(text_.size(), byte_ + length);
            units_ += length == 4 ? 2 : 1;
        }
        return text_.substr(start, byte_ - start);
    }

    std::string_view rest()
    {
        const std::size_t start = byte_;
        byte_ = text_.size();
        return text_.substr(start);
    }

private:
    std::string_view text_;
    std::size_t byte_ = 0;
    std::uint64_t units_ = 0;
};

// Text between runs is kept as it is.
std::string process_txt_before(std::string_view text)
{
    return std::string(text);
}

// A link's text loses surrounding white space and a leading "/" or "•" marker, and its
// non-breaking spaces become ordinary spaces.
std::string clean_command_text(std::string_view text)
{
    std::string spaced;
    spaced.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The two-byte sequence is replaced by one space and its second byte is skipped.
        if (text.substr(i, 2) == "\xC2\xA0") {
            spaced.push_back(' ');
            ++i;
        } else {
            spaced.push_back(text[i]);
        }
    }
    // Trimming follows the replacement, so non-breaking spaces at the edges are removed too.
    std::string_view cleaned = orvo::text::trim(spaced, orvo::text::ascii_whitespace);
    // Only the first marker found is removed, and the rest is trimmed again: ' / Home ' becomes
    // 'Home', while '/•x' keeps its '•'.
    for (std::string_view marker : {std::string_view("/"), std::string_view("\xE2\x80\xA2")}) {
        if (cleaned.starts_with(marker)) {
            cleaned = orvo::text::trim(cleaned.substr(marker.size()), orvo::text::ascii_whitespace);
            break;
        }
    }
    return std::string(cleaned);
}

// Common form of both run kinds: command points into command_runs for a command run and is null
// for a style run, which carries the flags.
struct WorkingRun {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    const CommandRun* command = nullptr;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
};

} // namespace

TextComponents AttributedText::into_components() &&
{
    std::vector<WorkingRun> runs;
    runs.reserve(command_runs.size() + style_runs.size());
    for (const auto& run : command_runs) {
        runs.push_back({run.start_index, run.length, &run});
    }
    for (const auto& run : style_runs) {
        // A style run is kept only if it sets bold, italic or a single strikethrough; an unstyled
        // one would only split the plain text into more components.
        WorkingRun working {run.start_index, run.length, nullptr,
            run.weight_label == WeightLabel::FontWeightMedium, run.italic,
            run.strikethrough == Strikethrough::LineStyleSingle};
        if (working.bold || working.italic || working.strikethrough) {
            runs.push_back(working);
        }
    }
    // Stable sort keeps, among runs with equal start, command runs ahead of style runs and each
    // kind in its input order.
    std::stable_sort(
        runs.begin(), runs.end(), [](const WorkingRun& a, const WorkingRun& b) { return a.start < b.start; });
    // Every run component, command or style, carries the first attachment run's mark; gap and tail
    // components are built from their text alone.
    const Verification verification
        = attachment_runs.empty() ? Verification::None : attachment_runs.front().verification();

    TextComponents components;
    components.reserve(runs.size() + 1);
    Utf16Cursor cursor(content);
    for (const auto& run : runs) {
        // When the cursor is already past the run's start, as after an overlapping run, the gap is
        // empty and no component is added.
        if (std::string before = process_txt_before(cursor.take_until(run.start)); !before.empty()) {
            components.push_back(TextComponent {std::move(before)});
        }
        // Saturates instead of wrapping: a length that would overflow start plus length takes the
        // rest of the content.
        const std::uint64_t end = run.length > std::numeric_limits<std::uint64_t>::max() - run.start
            ? std::numeric_limits<std::uint64_t>::max()
            : run.start + run.length;
        // The cursor only moves forward, so an overlapping run gets just the part past the
        // previous one, possibly empty, and still yields a component. For example, runs over units
        // 0–5 and 3–7 of ten ASCII characters give 0–5, 5–7, then the tail 7–10.
        const std::string_view text = cursor.take_until(end);
        if (run.command) {
            components.push_back(TextComponent {clean_command_text(text),
                run.command->on_tap.innertube_command, false, false, false, verification});
        } else {
            components.push_back(TextComponent {
                std::string(text), std::nullopt, run.bold, run.italic, run.strikethrough, verification});
        }
    }
    if (std::string rest = process_txt_before(cursor.rest()); !rest.empty()) {
        components.push_back(TextComponent {std::move(rest)});
    }
    return components;
}

// Fails only when the record fails to read; splitting it into components cannot fail.
std::expected<TextComponents, ReadError> AttributedText::deserialize_as(JsonValue value)
{
    auto text = deserialize(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return std::move(*text).into_components();
}

// Command texts enter cleaned, so the joined text can differ from content.
std::expected<std::string, ReadError> AttributedText::deserialize_as_plain(JsonValue value)
{
    auto components = deserialize_as(value);
    if (!components) {
        return std::unexpected(std::move(components.error()));
    }
    std::string plain;
    for (const auto& component : *components) {
        plain += component.text;
    }
    return plain;
}

// A content that is empty and has no runs gives no components, and so the length error.
std::expected<TextComponent, ReadError> first_attributed_component(JsonValue value)
{
    auto components = AttributedText::deserialize_as(value);
    if (!components) {
        return std::unexpected(std::move(components.error()));
    }
    if (components->empty()) {
        return std::unexpected(ReadError::invalid_length(0, "at least 1", value));
    }
    return std::move(components->front());
}

} // namespace skimmer::client::response::text
