#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::net::http {

// Response header fields in the order received. Names are compared without
// regard to ASCII case. A plain value: not shared between threads.
class Headers {
public:
    void add(std::string name, std::string value);
    void clear() { fields_.clear(); }

    // The first field of that name.
    [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const;
    // Every field of that name, in order.
    [[nodiscard]] std::vector<std::string_view> get_all(std::string_view name) const;

    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// ASCII case-insensitive equality, as header names need.
[[nodiscard]] bool header_name_equals(std::string_view a, std::string_view b);

// What a header line loses at either end, and a field's name and value around the colon:
// HTTP's optional white space (space and tab) and the line end a transfer still carries.
inline constexpr std::string_view header_space = " \t\r\n";

} // namespace orvo::net::http
