/*
 * Reads a text field in any of its three JSON forms into a Text variant and then flattens it:
 * into_plain gives one string, and into_list keeps the runs apart. plain_text and text_list are
 * the entry points; each reads and then converts, and passes any read error on unchanged.
 * read_runs reads each run through plain_text, so nested runs end up flattened into single
 * strings.
 */
#include "skimmer/client/response/text/text.hpp"

#include "skimmer/client/response/reader/lenient_list.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"
#include "skimmer/client/response/reader/untagged_enum.hpp"

namespace skimmer::client::response::text {

using namespace client::response;

namespace {

std::expected<Text::Simple, ReadError> read_simple(JsonValue value)
{
    // One required text, found under "text" and also accepted under "simpleText" or "content".
    static constexpr auto layout = form_layout<Text::Simple>(
        "Simple", required_field<&Text::Simple::text>("text").alias("simpleText").alias("content"));
    return layout.read(value);
}

// Recursion through nested runs is bounded by the parser's nesting limit.
std::expected<Text::Runs, ReadError> read_runs(JsonValue value)
{
    static constexpr auto layout = form_layout<Text::Runs>(
        "Runs", required_field<&Text::Runs::runs, plain_list<std::string, plain_text>>("runs"));
    return layout.read(value);
}

std::expected<Text::Bare, ReadError> read_bare(JsonValue value)
{
    if (!value.is_string()) {
        return std::unexpected(ReadError::invalid_type(value, "a string"));
    }
    return Text::Bare {std::string(value.text())};
}

} // namespace

std::expected<Text, ReadError> Text::deserialize(JsonValue value)
{
    // Only the bare form reads a JSON text, so the object forms need not be tried on one.
    if (value.is_string()) {
        return Text {Bare {std::string(value.text())}};
    }
    return read_untagged<Text, read_simple, read_runs, read_bare>(value, "Text");
}

std::string Text::into_plain() &&
{
    if (auto* simple = std::get_if<Simple>(&value)) {
        return std::move(simple->text);
    }
    if (auto* bare = std::get_if<Bare>(&value)) {
        return std::move(bare->text);
    }
    // Runs are joined with no separator: the runs "Hello, " and "world" give "Hello, world", and
    // an empty run list gives an empty string.
    std::string joined;
    for (const auto& run : std::get<Runs>(value).runs) {
        joined += run;
    }
    return joined;
}

std::vector<std::string> Text::into_list() &&
{
    if (auto* runs = std::get_if<Runs>(&value)) {
        // The run list is moved out as it is, so a Runs text with no runs gives an empty list, not
        // a list holding one empty string.
        return std::move(runs->runs);
    }
    std::vector<std::string> list;
    list.push_back(std::move(*this).into_plain());
    return list;
}

std::expected<std::string, ReadError> plain_text(JsonValue value)
{
    auto text = Text::deserialize(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return std::move(*text).into_plain();
}

std::expected<std::vector<std::string>, ReadError> text_list(JsonValue value)
{
    auto text = Text::deserialize(value);
    if (!text) {
        return std::unexpected(std::move(text.error()));
    }
    return std::move(*text).into_list();
}

} // namespace skimmer::client::response::text
