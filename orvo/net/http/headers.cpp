#include "orvo/net/http/headers.hpp"

#include <algorithm>

namespace orvo::net::http {

bool header_name_equals(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void Headers::add(std::string name, std::string value)
{
    fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const
{
    for (const auto& [field, value] : fields_) {
        if (header_name_equals(field, name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> Headers::get_all(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const auto& [field, value] : fields_) {
        if (header_name_equals(field, name)) {
            values.push_back(value);
        }
    }
    return values;
}

} // namespace orvo::net::http
