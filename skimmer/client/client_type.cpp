/*
 * Maps each ClientType to the fixed strings used for it: a cache key, a debug label, a client
 * name, a platform group, a client number and versions. The switches name every enumerator, and
 * those returning a view fall back to an empty one for any value outside them.
 * client_type_from_cache_name inverts cache_name by trying each type in kClientTypes, so a stored
 * key maps back only when its type is listed there.
 */
#include "skimmer/client/client_type.hpp"

namespace skimmer::client {

// These are the keys written into the cache document, so renaming one makes stored entries for
// that type unreadable, and from_json_text skips them.
std::string_view cache_name(ClientType type)
{
    switch (type) {
    case ClientType::Desktop:
        return "desktop";
    case ClientType::DesktopMusic:
        return "desktop_music";
    case ClientType::Mobile:
        return "mobile";
    case ClientType::Tv:
        return "tv";
    case ClientType::Android:
        return "android";
    case ClientType::Ios:
        return "ios";
    }
    return {};
}

std::optional<ClientType> client_type_from_cache_name(std::string_view name)
{
    // Linear search in kClientTypes order, with the first match winning; the names must stay
    // distinct for the mapping to be one to one.
    for (const ClientType type : kClientTypes) {
        if (cache_name(type) == name) {
            return type;
        }
    }
    return std::nullopt;
}

std::string_view debug_name(ClientType type)
{
    // Spelled like the enumerators and separate from the cache names.
    switch (type) {
    case ClientType::Desktop:
        return "Desktop";
    case ClientType::DesktopMusic:
        return "DesktopMusic";
    case ClientType::Mobile:
        return "Mobile";
    case ClientType::Tv:
        return "Tv";
    case ClientType::Android:
        return "Android";
    case ClientType::Ios:
        return "Ios";
    }
    return {};
}

std::string_view client_name(ClientType type)
{
    switch (type) {
    case ClientType::Desktop:
        return "WEB";
    case ClientType::DesktopMusic:
        return "WEB_REMIX";
    case ClientType::Mobile:
        return "MWEB";
    case ClientType::Tv:
        return "TVHTML5";
    case ClientType::Android:
        return "ANDROID";
    case ClientType::Ios:
        return "IOS";
    }
    return {};
}

std::string_view platform(ClientType type)
{
    // Groups the six types into three platforms: both desktop types give "DESKTOP", and Mobile,
    // Android and Ios give "MOBILE".
    switch (type) {
    case ClientType::Desktop:
    case ClientType::DesktopMusic:
        return "DESKTOP";
    case ClientType::Tv:
        return "TV";
    case ClientType::Mobile:
    case ClientType::Android:
    case ClientType::Ios:
        return "MOBILE";
    }
    return {};
}

std::string_view client_number(ClientType type)
{
    switch (type) {
    case ClientType::Desktop:
        return "1";
    case ClientType::DesktopMusic:
        return "67";
    case ClientType::Mobile:
        return "2";
    case ClientType::Tv:
        return "7";
    case ClientType::Android:
        return "3";
    case ClientType::Ios:
        return "5";
    }
    return {};
}

std::optional<std::string_view> fixed_version(ClientType type)
{
    // Only Android and Ios have a fixed version, and every other type answers nothing through the
    // default branch.
    switch (type) {
    case ClientType::Android:
        return "19.44.38";
    case ClientType::Ios:
        return "20.03.02";
    default:
        return std::nullopt;
    }
}

std::string_view builtin_version(ClientType type)
{
    // For Android and Ios these strings equal their fixed_version values, so both lookups agree
    // for those two types.
    switch (type) {
    case ClientType::Desktop:
        return "2.20241216.05.00";
    case ClientType::DesktopMusic:
        return "1.20241216.01.00";
    case ClientType::Mobile:
        return "2.20241217.07.00";
    case ClientType::Tv:
        return "7.20241211.14.00";
    case ClientType::Android:
        return "19.44.38";
    case ClientType::Ios:
        return "20.03.02";
    }
    return {};
}

bool is_web(ClientType type)
{
    // Here "web" means exactly the types without a fixed version: Desktop, DesktopMusic, Mobile
    // and Tv.
    return !fixed_version(type).has_value();
}

} // namespace skimmer::client
