#pragma once

#include "orvo/ui/search/search_provider.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

namespace orvo_ui::widget {
class Widget;
}

namespace orvo_ui::search {

// The results of one provider for a query.
struct ProviderResults {
    std::string provider;
    std::vector<SearchResult> results;
};

// The platform's own search over a running application: asks the root widget for its
// providers (`Widget::search_providers`, fresh on every call, so the records are the
// application's as they are now) and queries each with the text, in the order the root
// gives them. At most `limit` results in all (capped at SearchProvider::kMaxResults); a
// provider that finds nothing is left out. An empty query asks nobody.
[[nodiscard]] std::vector<ProviderResults> search_application(
    const widget::Widget& root, std::string_view text, std::size_t limit);

} // namespace orvo_ui::search
