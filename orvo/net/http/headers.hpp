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

} // namespace orvo::net::http
