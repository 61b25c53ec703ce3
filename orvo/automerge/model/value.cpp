#include "orvo/automerge/model/value.hpp"

#include <fmt/format.h>

namespace orvo::automerge {

std::string ChangeHash::to_hex() const
{
    std::string out;
    out.reserve(64);
    for (uint8_t b : bytes) {
        out += fmt::format("{:02x}", b);
    }
    return out;
}

const bool* Value::as_bool() const
{
    if (const auto* scalar = std::get_if<ScalarValue>(&content)) {
        return std::get_if<bool>(scalar);
    }
    return nullptr;
}

const std::string* Value::as_string() const
{
    if (const auto* scalar = std::get_if<ScalarValue>(&content)) {
        return std::get_if<std::string>(scalar);
    }
    return nullptr;
}

} // namespace orvo::automerge
