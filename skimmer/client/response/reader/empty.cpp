/*
 * Reads Empty with a layout named Empty that lists no fields, built once at compile time.
 */
#include "skimmer/client/response/reader/empty.hpp"

#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response {

std::expected<Empty, ReadError> Empty::deserialize(JsonValue value)
{
    static constexpr auto layout = record_layout<Empty>("Empty");
    return layout.read(value);
}

} // namespace skimmer::client::response
