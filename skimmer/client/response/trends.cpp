/*
 * Reads the trending feed answer. The JSON overload requires a "contents" object, and the body
 * overload hands the whole response text to read_response<Trending>.
 */
#include "skimmer/client/response/trends.hpp"

#include "skimmer/client/response/reader/read_response.hpp"
#include "skimmer/client/response/reader/record_layout.hpp"

namespace skimmer::client::response::trends {

std::expected<Trending, ReadError> Trending::deserialize(JsonValue value)
{
    static constexpr auto layout
        = record_layout<Trending>("Trending", required_field<&Trending::contents>("contents"));
    return layout.read(value);
}

std::expected<Trending, ReadError> Trending::deserialize(std::string_view body)
{
    return read_response<Trending>(body);
}

} // namespace skimmer::client::response::trends
