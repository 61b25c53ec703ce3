/*
 * Answers a query from an application's providers under one shared result budget, and turns a
 * result's action address into a control invocation.
 */
#include "orvo/ui/search/platform_search.hpp"

#include "orvo/actions/action_address.hpp"
#include "orvo/base/text.hpp"

#include <algorithm>

namespace orvo_ui::search {

std::vector<ProviderResults> search_application(
    const ProviderSource& providers, std::string_view text, std::size_t limit)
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
        // The result count is trimmed in case a provider returns more than it was asked for. With
        // a limit of 10 and a first provider giving 4, the next is asked for 6.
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
    auto address = orvo::actions::ActionAddress::decode(action_address);
    if (!address) {
        return std::nullopt;
    }
    return control::ControlInvocation {
        std::string(control_id), std::move(address->resource), std::move(address->action), "{}"};
}

} // namespace orvo_ui::search
