/*
 * Reads the search endpoint's answer as three nested records: Search holds Contents, which holds
 * the two-column renderer. Each is read by its own function-local static layout, built once and
 * shared by every call.
 */
#include "skimmer/client/response/search.hpp"

#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response::search {

std::expected<TwoColumnSearchResultsRenderer, ReadError> TwoColumnSearchResultsRenderer::deserialize(
    JsonValue value)
{
    static constexpr auto layout
        = record_layout<TwoColumnSearchResultsRenderer>("TwoColumnSearchResultsRenderer",
            required_field<&TwoColumnSearchResultsRenderer::primary_contents>("primaryContents"));
    return layout.read(value);
}

std::expected<Contents, ReadError> Contents::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Contents>("Contents",
        required_field<&Contents::two_column_search_results_renderer>("twoColumnSearchResultsRenderer"));
    return layout.read(value);
}

// estimatedResults goes through integer_text, so it is read from a decimal text into an unsigned
// 64-bit count and may be absent.
std::expected<Search, ReadError> Search::deserialize(JsonValue value)
{
    // The array form needs all three elements, the count included (null when absent).
    static constexpr auto layout = record_layout<Search>("Search",
        optional_field<&Search::estimated_results, integer_text<std::uint64_t>>("estimatedResults"),
        required_field<&Search::contents>("contents"),
        required_field<&Search::response_context>("responseContext"))
                                       .array_minimum(3);
    return layout.read(value);
}

// Takes the raw body text and leaves both parsing and the trailing-text check to read_response.
std::expected<Search, ReadError> Search::deserialize(std::string_view body)
{
    return read_response<Search>(body);
}

} // namespace skimmer::client::response::search
