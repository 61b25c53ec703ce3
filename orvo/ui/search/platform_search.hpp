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

// The platform's own search over a running application: asks for its providers through
// `providers` (the root widget's `Widget::search_providers`, fresh on every call, so the
// records are the application's as they are now) and queries each with the text, in the
// order they come. At most `limit` results in all (capped at SearchProvider::kMaxResults); a
// provider that finds nothing is left out. An empty query asks nobody.
[[nodiscard]] std::vector<ProviderResults> search_application(
    const std::function<std::vector<std::unique_ptr<SearchProvider>>()>& providers, std::string_view text,
    std::size_t limit);

// The invocation that carries out a result's action, from its action address
// ("{resource}/{action}", split at the last "/": action ids hold none), as if a control
// named `control_id` had been activated. None for a text that names no action.
[[nodiscard]] std::optional<control::ControlInvocation> invocation_for(
    std::string_view action_address, std::string_view control_id);

} // namespace orvo_ui::search
