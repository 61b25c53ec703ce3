#include "model/service_link.hpp"

#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"

#include <array>

namespace model {

std::optional<std::string> canonical_service_link(
    std::string_view text, const model::ServiceEndpoints& endpoints)
{
    std::string_view const trimmed = orvo::text::trim(text);
    std::array<std::string, 3> const prefixes {
        endpoints.channel_prefix(),
        "https://www." + endpoints.main_host + "/",
        "https://m." + endpoints.main_host + "/",
    };
    for (auto const& prefix : prefixes) {
        if (!trimmed.starts_with(prefix))
            continue;
        std::string_view const rest = trimmed.substr(prefix.size());
        if (rest.empty() || rest.size() > service_link_max_rest || !orvo::utf8::is_valid(rest)
            || orvo::text::has_control_character(rest))
            return std::nullopt;
        return prefixes[0] + std::string(rest);
    }
    return std::nullopt;
}

std::string normalized(std::string_view text)
{
    return orvo::text::to_lower(orvo::text::trim(text));
}

} // namespace model
