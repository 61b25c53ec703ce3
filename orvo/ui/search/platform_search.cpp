#include "orvo/ui/search/platform_search.hpp"

#include "orvo/base/text.hpp"

#include <algorithm>

namespace orvo_ui::search {

std::vector<ProviderResults> search_application(
    const std::function<std::vector<std::unique_ptr<SearchProvider>>()>& providers, std::string_view text,
    std::size_t limit)
{
    std::vector<ProviderResults> found;
    std::size_t left = std::min(limit, SearchProvider::kMaxResults);
    if (orvo::text::trim(text).empty() || left == 0) {
        return found;
    }
    for (const auto& provider : providers()) {
        if (provider == nullptr || left == 0) {
            continue;
        }
        auto results = provider->query(text, left);
        if (results.size() > left) {
            results.resize(left);
        }
        if (results.empty()) {
            continue;
        }
        left -= results.size();
        found.push_back(ProviderResults {std::string(provider->name()), std::move(results)});
    }
    return found;
}

std::optional<control::ControlInvocation> invocation_for(
    std::string_view action_address, std::string_view control_id)
{
    const auto slash = action_address.rfind('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == action_address.size()) {
        return std::nullopt;
    }
    return control::ControlInvocation {std::string(control_id), std::string(action_address.substr(0, slash)),
        std::string(action_address.substr(slash + 1)), "{}"};
}

} // namespace orvo_ui::search
