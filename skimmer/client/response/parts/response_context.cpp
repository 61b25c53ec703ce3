/*
 * Reads responseContext with a layout built once at compile time. Its only field, visitorData, is
 * optional, so an answer that lacks it still reads.
 */
#include "skimmer/client/response/parts/response_context.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response {

std::expected<ResponseContext, ReadError> ResponseContext::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<ResponseContext>(
        "ResponseContext", optional_field<&ResponseContext::visitor_data>("visitorData"));
    return layout.read(value);
}

} // namespace skimmer::client::response
