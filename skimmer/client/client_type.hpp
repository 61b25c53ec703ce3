#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace skimmer::client {

// The client a request claims to come from.
enum class ClientType : std::uint8_t { Desktop, DesktopMusic, Mobile, Tv, Android, Ios };

inline constexpr std::array<ClientType, 6> kClientTypes {ClientType::Desktop, ClientType::DesktopMusic,
    ClientType::Mobile, ClientType::Tv, ClientType::Android, ClientType::Ios};
// The profiles whose version is looked up on the service's pages.
inline constexpr std::array<ClientType, 4> kWebClientTypes {
    ClientType::Desktop, ClientType::DesktopMusic, ClientType::Mobile, ClientType::Tv};

// "desktop", "desktop_music", ...: the key of the profile in the cache.
[[nodiscard]] std::string_view cache_name(ClientType type);
[[nodiscard]] std::optional<ClientType> client_type_from_cache_name(std::string_view name);
// "Desktop", "DesktopMusic", ...: the profile's name in logs.
[[nodiscard]] std::string_view debug_name(ClientType type);
// "WEB", "WEB_REMIX", ...
[[nodiscard]] std::string_view client_name(ClientType type);
// "DESKTOP", "MOBILE" or "TV".
[[nodiscard]] std::string_view platform(ClientType type);
// The number sent as "X-YouTube-Client-Name".
[[nodiscard]] std::string_view client_number(ClientType type);
// The version of a profile whose version is not looked up (Android, iOS).
[[nodiscard]] std::optional<std::string_view> fixed_version(ClientType type);
// The version used when none could be looked up (web profiles).
[[nodiscard]] std::string_view builtin_version(ClientType type);
[[nodiscard]] bool is_web(ClientType type);

} // namespace skimmer::client
