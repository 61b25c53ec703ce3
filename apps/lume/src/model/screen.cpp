/*
 * Answers questions about a screen's kind by its index in `screen_names`, looks a kind up by exact
 * name, and writes a screen's debug form, adding its text only for the four kinds that carry one.
 */
#include "model/screen.hpp"

#include "orvo/base/debug.hpp"

namespace model {

bool Screen::carries_text(Kind kind)
{
    return kind == Kind::Watch || kind == Kind::Channel || kind == Kind::Playlist || kind == Kind::Search;
}

std::string_view variant_name(Screen::Kind kind)
{
    // The index is valid because `screen_names` has one row per kind, in enum order.
    return screen_names[static_cast<std::size_t>(kind)];
}

std::optional<Screen::Kind> screen_kind_from_name(std::string_view name)
{
    // The comparison is exact and case-sensitive, so "home" finds no kind where the name is
    // "Home".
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

} // namespace model
