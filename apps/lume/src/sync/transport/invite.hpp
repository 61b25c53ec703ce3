#pragma once

#include "sync/sync_device_info.hpp"
#include "sync/sync_error.hpp"

#include <cstddef>
#include <expected>
#include <string_view>

namespace device_sync::transport {

inline constexpr std::size_t max_invite_length = 16384;

// Reads a pasted pairing invite into a validated device description. The invite is the
// description's JSON itself, or base64 of that JSON in any of the four accepted forms, bare or
// at the end of a link ("grayjay://sync/<base64>"): only the link's scheme and its first path
// segment are taken off, so a blob in the standard alphabet, which may hold '/', is decoded
// whole. Fails with pairing errors: "pairing invite is empty or too large", "invalid base64
// value", "decoded pairing invite is too large", "unrecognized pairing blob: {}" and the
// failures of `SyncDeviceInfo::validate`. No error text quotes a value from the invite, and the
// copies made while reading are wiped; the caller wipes the invite and the result.
[[nodiscard]] std::expected<SyncDeviceInfo, SyncError> decode_invite(std::string_view invite);

// The base64 part of an invite that is not JSON: the text after "<scheme>://<host>/" or
// "<scheme>:", or the whole text when it does not start with a scheme.
[[nodiscard]] std::string_view invite_blob(std::string_view invite);

} // namespace device_sync::transport
