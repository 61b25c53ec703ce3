/*
 * Answers per-kind questions by indexing `screen_table`, writes and reads a screen's JSON variant
 * form, and builds the key under which a screen keeps its scroll position. Writing and reading are
 * symmetric: kinds without text become a bare name, and the others become a one-member object
 * holding their text. Reading checks the name, the payload shape and the end before it touches the
 * output.
 */
#include "model/screen_info.hpp"

#include "orvo/base/debug.hpp"
#include "orvo/base/try.hpp"

namespace model {

bool Screen::carries_text(Kind kind)
{
    return screen_info(kind).carries_text;
}

std::string_view variant_name(Screen::Kind kind)
{
    return screen_names[static_cast<std::size_t>(kind)];
}

std::optional<Screen::Kind> screen_kind_from_name(std::string_view name)
{
    for (std::size_t i = 0; i < screen_names.size(); ++i)
        if (screen_names[i] == name)
            return static_cast<Screen::Kind>(i);
    return std::nullopt;
}

void debug_fmt(std::string& out, const Screen& screen)
{
    orvo::debug::Tuple tuple(out, variant_name(screen.kind));
    if (screen.carries_text())
        tuple.field(screen.text);
    tuple.finish();
}

orvo::json::Value to_value(const Screen& screen)
{
    if (!screen.carries_text())
        return orvo::json::Value(variant_name(screen.kind));
    orvo::json::Value object = orvo::json::Value::object();
    object.push_member(std::string(variant_name(screen.kind)), orvo::json::Value(screen.text));
    return object;
}

orvo::json::Result<void> read(const orvo::json::Value& value, Screen& out)
{
    // The variant's index within `screen_names` is also the kind's enum value, because the table
    // lists the kinds in order.
    ORVO_TRY(ref, orvo::json::read_variant(value, std::span<const std::string_view>(screen_names)));
    auto const kind = static_cast<Screen::Kind>(ref->index);
    Screen screen {kind, {}};
    // A text kind needs a newtype payload holding a string, while every other kind needs a unit
    // form, so {"Home": "x"} fails for Home.
    if (Screen::carries_text(kind)) {
        ORVO_TRY(content, orvo::json::expect_newtype(*ref));
        if (auto text = orvo::json::read(**content, screen.text); !text)
            return text;
    } else if (auto unit = orvo::json::expect_unit(*ref); !unit) {
        return unit;
    }
    if (auto end = orvo::json::expect_end(*ref); !end)
        return end;
    // `out` is assigned only after every check has passed, so a failed read leaves the caller's
    // screen unchanged.
    out = std::move(screen);
    return {};
}

// For example, Home gives "home", Watch with "abc" gives "watch:abc", and a search for "cats"
// gives "search:cats".
std::string screen_key(const Screen& screen)
{
    const auto& info = screen_info(screen.kind);
    if (!info.carries_text) {
        return std::string(info.word);
    }
    std::string key(info.word);
    key += ':';
    key += screen.text;
    return key;
}

} // namespace model
