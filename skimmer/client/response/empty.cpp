/*
 * Reads the value as a record that declares no fields, through a spec built once.
 */
#include "skimmer/client/response/empty.hpp"

#include "skimmer/client/response/record_spec.hpp"

namespace skimmer::client::response {

std::expected<Empty, ReadError> Empty::deserialize(JsonValue value)
{
    static constexpr auto spec = record_spec<Empty>("Empty");
    return spec.read(value);
}

} // namespace skimmer::client::response
