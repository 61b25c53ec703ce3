/*
 * Reads the kind up to the first colon after the prefix, then each '/'-separated part in turn,
 * rejecting the whole id at the first part it cannot place.
 */
#include "orvo/ui/widget/action.hpp"

#include "orvo/base/utf8.hpp"

namespace orvo_ui::widget {

std::optional<KeyAction> parse_key_action_id(std::string_view id)
{
    if (!id.starts_with(kKeyActionPrefix)) {
        return std::nullopt;
    }
    const std::string_view rest = id.substr(kKeyActionPrefix.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    KeyAction action;
    const std::string_view kind = rest.substr(0, colon);
    if (kind == "press") {
        action.kind = KeyAction::Kind::Press;
    } else if (kind == "release") {
        action.kind = KeyAction::Kind::Release;
    } else {
        return std::nullopt;
    }
    std::string_view parts = rest.substr(colon + 1);
    bool have_key = false;
    while (true) {
        const std::size_t slash = parts.find('/');
        const std::string_view part = parts.substr(0, slash);
        const auto named = input::named_key_from_name(part);
        // Modifiers are matched before have_key is checked, so they may come before or after the
        // key and may repeat: "Control/k/Shift" is accepted.
        if (named == input::NamedKey::Control) {
            action.modifiers.ctrl = true;
        } else if (named == input::NamedKey::Shift) {
            action.modifiers.shift = true;
        } else if (named == input::NamedKey::Alt) {
            action.modifiers.alt = true;
        } else if (named == input::NamedKey::Super) {
            action.modifiers.super = true;
        } else if (have_key) {
            return std::nullopt;
        } else if (named) {
            action.key = input::Key::named(*named);
            have_key = true;
        } else if (!part.empty() && orvo::utf8::count_chars(part) == 1 && orvo::utf8::is_valid(part)) {
            action.key = input::Key::character(std::string(part));
            have_key = true;
        } else {
            return std::nullopt;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        parts = parts.substr(slash + 1);
    }
    // Modifiers alone, as in "press:Control/Shift", give no key and are rejected.
    if (!have_key) {
        return std::nullopt;
    }
    return action;
}

} // namespace orvo_ui::widget
