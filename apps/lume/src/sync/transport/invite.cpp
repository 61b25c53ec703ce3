#include "sync/transport/invite.hpp"

#include "orvo/base/json/parse.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/try.hpp"
#include "orvo/crypto/wipe.hpp"
#include "sync/base64.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace device_sync::transport {

namespace {

void wipe_strings(orvo::json::Value& value)
{
    orvo::crypto::wipe(value.as_string());
    for (auto& item : value.items())
        wipe_strings(item);
    for (auto& member : value.members())
        wipe_strings(member.value);
}

// The reader's message with any value it quotes ("invalid type: string \"1234\", expected ...")
// cut down to the value's type, so that no part of an invite reaches a status line.
std::string without_values(const orvo::json::Error& error)
{
    using orvo::json::ErrorKind;
    std::string message = error.message;
    if (error.kind == ErrorKind::InvalidType || error.kind == ErrorKind::InvalidValue) {
        auto const colon = message.find(": ");
        auto const expected = message.rfind(", expected ");
        if (colon != std::string::npos && expected != std::string::npos && expected > colon) {
            std::string_view unexpected = std::string_view(message).substr(colon + 2, expected - colon - 2);
            unexpected = unexpected.substr(0, std::min(unexpected.find(" `"), unexpected.find(" \"")));
            message
                = fmt::format("{}{}{}", message.substr(0, colon + 2), unexpected, message.substr(expected));
        }
    }
    orvo::json::Error safe = error;
    safe.message = std::move(message);
    return safe.to_string();
}

// Moves a description out and wipes what a short pairing code leaves in the moved-from object.
SyncDeviceInfo handed_over(SyncDeviceInfo& info)
{
    SyncDeviceInfo out = std::move(info);
    if (info.pairing_code)
        orvo::crypto::wipe(*info.pairing_code);
    return out;
}

void wipe_code(SyncDeviceInfo& info)
{
    if (info.pairing_code)
        orvo::crypto::wipe(*info.pairing_code);
}

// Reads a description from JSON text, wiping the parsed copy of its texts either way.
orvo::json::Result<SyncDeviceInfo> read_description(std::string_view json)
{
    ORVO_TRY(tree, orvo::json::parse(json));
    SyncDeviceInfo info;
    auto read = SyncDeviceInfo::read(*tree, info);
    wipe_strings(*tree);
    if (!read) {
        wipe_code(info);
        return std::unexpected(std::move(read).error());
    }
    return handed_over(info);
}

bool is_scheme_character(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

} // namespace

std::string_view invite_blob(std::string_view invite)
{
    // A scheme is a letter followed by letters, digits, '+', '-' or '.', then ':'; base64 never
    // holds ':', so a bare blob is never mistaken for a link.
    auto const colon = invite.find(':');
    if (colon == std::string_view::npos || colon == 0
        || std::isalpha(static_cast<unsigned char>(invite[0])) == 0
        || !std::ranges::all_of(invite.substr(0, colon), is_scheme_character))
        return invite;
    std::string_view rest = invite.substr(colon + 1);
    if (!rest.starts_with("//"))
        return rest;
    rest.remove_prefix(2);
    auto const slash = rest.find('/');
    return slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
}

std::expected<SyncDeviceInfo, SyncError> decode_invite(std::string_view invite)
{
    std::string_view const text = orvo::text::trim(invite, orvo::text::ascii_whitespace);
    if (text.empty() || text.size() > max_invite_length)
        return std::unexpected(SyncError::pairing("pairing invite is empty or too large"));

    if (auto info = read_description(text)) {
        if (auto valid = info->validate(); !valid) {
            wipe_code(*info);
            return std::unexpected(valid.error());
        }
        return handed_over(*info);
    }

    // Neither a description nor base64: a link, a name or a note pasted by mistake.
    auto bytes = decode_base64_any(invite_blob(text));
    if (!bytes)
        return std::unexpected(SyncError::not_an_invite());
    if (bytes->size() > max_invite_length) {
        orvo::crypto::wipe(*bytes);
        return std::unexpected(SyncError::pairing("decoded pairing invite is too large"));
    }
    auto info
        = read_description(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    orvo::crypto::wipe(*bytes);
    if (!info)
        return std::unexpected(
            SyncError::pairing(fmt::format("unrecognized pairing blob: {}", without_values(info.error()))));
    if (auto valid = info->validate(); !valid) {
        wipe_code(*info);
        return std::unexpected(valid.error());
    }
    return handed_over(*info);
}

} // namespace device_sync::transport
