/*
 * Builds form-encoded text by percent-encoding each name and value and joining the pairs as
 * name=value, with '&' between pairs, in the order given.
 */
#include "orvo/net/async/request.hpp"

#include "orvo/net/http/percent_encode.hpp"

namespace orvo::net::async {

using http::percent_encode;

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
