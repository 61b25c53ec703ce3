/*
 * Maps each named key to the text used in key-action identifiers and back, through one fixed table
 * that both directions search from the start.
 */
#include "orvo/ui/input/key.hpp"

#include <array>
#include <utility>

namespace orvo_ui::input {

namespace {

// One entry per NamedKey enumerator, 21 in all; a key left out of this table has no name and
// cannot be found by name, so it must be added here alongside the enum.
constexpr std::array<std::pair<NamedKey, std::string_view>, 21> kNames {{
    {NamedKey::Alt, "Alt"},
    {NamedKey::Control, "Control"},
    {NamedKey::Shift, "Shift"},
    {NamedKey::Super, "Super"},
    {NamedKey::Enter, "Enter"},
    {NamedKey::Tab, "Tab"},
    {NamedKey::Space, "Space"},
    {NamedKey::ArrowDown, "ArrowDown"},
    {NamedKey::ArrowLeft, "ArrowLeft"},
    {NamedKey::ArrowRight, "ArrowRight"},
    {NamedKey::ArrowUp, "ArrowUp"},
    {NamedKey::End, "End"},
    {NamedKey::Home, "Home"},
    {NamedKey::PageDown, "PageDown"},
    {NamedKey::PageUp, "PageUp"},
    {NamedKey::Backspace, "Backspace"},
    {NamedKey::Delete, "Delete"},
    {NamedKey::Insert, "Insert"},
    {NamedKey::Escape, "Escape"},
    {NamedKey::BrowserBack, "BrowserBack"},
    {NamedKey::BrowserForward, "BrowserForward"},
}};

} // namespace

std::string_view named_key_name(NamedKey key)
{
    for (const auto& [named, name] : kNames) {
        if (named == key) {
            return name;
        }
    }
    // A value outside the table gives an empty name rather than failing.
    return {};
}

std::optional<NamedKey> named_key_from_name(std::string_view name)
{
    for (const auto& [named, text] : kNames) {
        if (text == name) {
            return named;
        }
    }
    // Matching is exact and case-sensitive, so "enter" or "Enter " finds nothing.
    return std::nullopt;
}

} // namespace orvo_ui::input
