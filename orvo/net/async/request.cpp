#include "orvo/net/async/request.hpp"

namespace orvo::net::async {

std::string percent_encode(std::string_view text)
{
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4U]);
            encoded.push_back(kHex[byte & 0x0FU]);
        }
    }
    return encoded;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string form;
    for (const auto& [name, value] : pairs) {
        if (!form.empty()) {
            form.push_back('&');
        }
        form += percent_encode(name);
        form.push_back('=');
        form += percent_encode(value);
    }
    return form;
}

} // namespace orvo::net::async
