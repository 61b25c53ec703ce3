#pragma once

#include "orvo/ui/control/control_invocation.hpp"
#include "orvo/ui/search/search_provider.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvo_ui::search {

// The results of one provider for a query.
struct ProviderResults {
    std::string provider;
    std::vector<SearchResult> results;
};

// The providers of an application, made afresh for each search so that their records are
// the application's as they are now (`ApplicationRoot::search_providers`).
using ProviderSource = std::function<std::vector<std::unique_ptr<SearchProvider>>()>;

// The platform's own search over a running application: queries each of the providers the
// source makes with the text, in the order it gives them. At most `limit` results in all (capped at
// SearchProvider::kMaxResults); a provider that finds nothing is left out. An empty query asks nobody.
[[nodiscard]] std::vector<ProviderResults> search_application(
    const ProviderSource& providers, std::string_view text, std::size_t limit);

// The invocation that carries out a result's action, from its action address
// (`orvo::actions::ActionAddress::decode`), as if a control named `control_id` had been
// activated. None for a text that names no action.
[[nodiscard]] std::optional<control::ControlInvocation> invocation_for(
    std::string_view action_address, std::string_view control_id);

} // namespace orvo_ui::search
