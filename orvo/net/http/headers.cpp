/*
 * Stores header fields as an ordered list of pairs and finds them by linear scan with
 * case-insensitive names, so duplicates survive.
 */
#include "orvo/net/http/headers.hpp"

#include "orvo/base/text.hpp"

namespace orvo::net::http {

bool header_name_equals(std::string_view a, std::string_view b)
{
    return orvo::text::equals_ignoring_ascii_case(a, b);
}

void Headers::add(std::string name, std::string value)
{
    fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const
{
    for (const auto& [field, value] : fields_) {
        if (header_name_equals(field, name)) {
            // The returned views point into fields_ and stay valid only until this Headers is
            // changed or destroyed.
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
