// libFuzzer target: the reader of the dislike service's answer. A count comes only from a
// "dislikes" member that is a non-negative JSON integer, and it is that integer.

#include "community/dislikes.hpp"
#include "orvo/base/json/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto body = orvo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!body)
        return 0;
    const auto dislikes = api::dislikes_field(*body);
    if (!dislikes)
        return 0;
    const orvo::json::Value* member = body->find("dislikes");
    if (member == nullptr || member->type() != orvo::json::Value::Type::UInt
        || member->as_uint() != *dislikes)
        std::abort();
    return 0;
}
