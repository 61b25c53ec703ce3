/*
 * Builds the signed-in authorization header from a cookie string. It finds the SAPISID value, or
 * the secure variant, then hashes the time, that value and the origin with SHA-1 and formats the
 * result.
 */
#include "skimmer/client/sapisid_hash.hpp"

#include "orvo/base/text.hpp"
#include "orvo/crypto/sha1.hpp"

#include <fmt/format.h>

#include <array>

namespace skimmer::client {
namespace {

// Returns the first pair whose name matches exactly and whose value is non-empty. In "a=1;
// SAPISID=; SAPISID=x" the empty one is passed over and "x" is returned. A pair without "=" is
// skipped.
std::optional<std::string_view> cookie_value(std::string_view cookie, std::string_view name)
{
    while (!cookie.empty()) {
        const auto end = cookie.find(';');
        // Pairs are separated by "; ": only spaces surround them.
        const std::string_view pair = orvo::text::trim(cookie.substr(0, end), " ");
        if (const auto equals = pair.find('=');
            equals != std::string_view::npos && pair.substr(0, equals) == name) {
            const std::string_view value = pair.substr(equals + 1);
            if (!value.empty()) {
                return value;
            }
        }
        if (end == std::string_view::npos) {
            break;
        }
        cookie.remove_prefix(end + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> sapisid_hash_header(
    std::string_view cookie, std::string_view origin, util::DateTime now)
{
    auto sapisid = cookie_value(cookie, "SAPISID");
    if (!sapisid) {
        sapisid = cookie_value(cookie, "__Secure-3PAPISID");
    }
    if (!sapisid) {
        return std::nullopt;
    }
    // Fractions of a second are dropped, and the same whole-second count goes into both the hashed
    // input and the header.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    const std::string input = fmt::format("{} {} {}", seconds, *sapisid, origin);
    const auto digest = orvo::crypto::sha1(input);
    std::string hex;
    hex.reserve(digest.size() * 2);
    // Two lowercase hex digits per byte, so a 20-byte SHA-1 digest gives 40 characters.
    for (const unsigned char byte : digest) {
        hex += fmt::format("{:02x}", byte);
    }
    return fmt::format("SAPISIDHASH {}_{}", seconds, hex);
}

} // namespace skimmer::client
