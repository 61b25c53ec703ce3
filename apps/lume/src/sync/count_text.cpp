#include "sync/count_text.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace device_sync {

namespace {

// The locale the user's environment names, read once; the C locale when it names none that
// this system has.
const std::locale& user_locale()
{
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

} // namespace

std::string grouped_count(std::uint64_t count, const std::locale& locale)
{
    auto const& punct = std::use_facet<std::numpunct<char>>(locale);
    std::string const grouping = punct.grouping();
    std::string digits = fmt::format("{}", count);
    if (grouping.empty())
        return digits;
    // Groups from the right; the last size given repeats, and a size of 0 or CHAR_MAX ends
    // the grouping.
    std::string result;
    std::size_t group_index = 0;
    std::size_t in_group = 0;
    auto group_size = [&] {
        auto const size = static_cast<unsigned char>(grouping[std::min(group_index, grouping.size() - 1)]);
        return size == 0 || size == CHAR_MAX ? std::string::npos : std::size_t {size};
    };
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
        if (in_group == group_size()) {
            result.push_back(punct.thousands_sep());
            in_group = 0;
            ++group_index;
        }
        result.push_back(*digit);
        ++in_group;
    }
    return {result.rbegin(), result.rend()};
}

std::string counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    return fmt::format("{} {}", grouped_count(count, user_locale()), count == 1 ? one : many);
}

} // namespace device_sync
