/*
 * Formats a change hash as lowercase hex and gives checked access to the boolean or string a Value
 * may hold.
 */
#include "orvo/automerge/model/value.hpp"

namespace orvo::automerge {

// Each byte becomes two digits, high nibble first: 0xa5 gives a5, so the 32-byte hash yields 64
// characters.
std::string ChangeHash::to_hex() const
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(bytes.size() * 2, '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    return out;
}

// Gives nullptr for object references as well as for scalars of another type.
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
