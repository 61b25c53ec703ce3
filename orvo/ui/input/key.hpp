#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvo_ui::input {

// The platform's named keys. The numbers are part of the interface: applications compare
// them as given (Enter is 14, Space 16, ArrowLeft 18, Escape 42, BrowserBack 150), so they
// never change. Keys that produce a character are not named; they arrive as their text.
enum class NamedKey : std::uint16_t {
    Alt = 0,
    Control = 3,
    Shift = 8,
    Super = 13,
    Enter = 14,
    Tab = 15,
    Space = 16,
    ArrowDown = 17,
    ArrowLeft = 18,
    ArrowRight = 19,
    ArrowUp = 20,
    End = 21,
    Home = 22,
    PageDown = 23,
    PageUp = 24,
    Backspace = 25,
    Delete = 30,
    Insert = 33,
    Escape = 42,
    BrowserBack = 150,
    BrowserForward = 151,
};

// The name used in key-action identifiers ("Enter", "ArrowLeft"), and back.
std::string_view named_key_name(NamedKey key);
std::optional<NamedKey> named_key_from_name(std::string_view name);

// A key as the interface sees it: a named key, or the text of a character key. Letters
// are lower case unless Shift is held.
struct Key {
    std::variant<NamedKey, std::string> value;

    static Key named(NamedKey key) { return Key {key}; }
    static Key character(std::string text) { return Key {std::move(text)}; }

    bool is(NamedKey key) const
    {
        const auto* named = std::get_if<NamedKey>(&value);
        return named != nullptr && *named == key;
    }
    // The character text, or empty for a named key.
    std::string_view text() const
    {
        const auto* text = std::get_if<std::string>(&value);
        return text != nullptr ? std::string_view(*text) : std::string_view();
    }

    friend bool operator==(const Key&, const Key&) = default;
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool super = false;

    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

} // namespace orvo_ui::input
