/*
 * Reads a ResponseContext from a JSON value through a record spec that is built once, whose single
 * field, visitorData, may be absent.
 */
#include "skimmer/client/response/response_context.hpp"

#include "skimmer/client/response/record_spec.hpp"

namespace skimmer::client::response {

std::expected<ResponseContext, ReadError> ResponseContext::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<ResponseContext>(
        "ResponseContext", optional_field<&ResponseContext::visitor_data>("visitorData"));
    return spec.read(value);
}

} // namespace skimmer::client::response
