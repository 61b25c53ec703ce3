// Counts in status texts are grouped as the user's locale groups numbers.

#include "sync/count_text.hpp"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace {

// A locale that groups digits as `grouping` says, with `separator` between the groups.
class Grouping : public std::numpunct<char> {
public:
    // The separator and grouping are returned unchanged by the overridden numpunct hooks, so a
    // test can build any grouping rule without installed system locales.
    Grouping(char separator, std::string grouping)
        : separator_(separator)
        , grouping_(std::move(grouping))
    { }

protected:
    char do_thousands_sep() const override { return separator_; }
    std::string do_grouping() const override { return grouping_; }

private:
    char separator_;
    std::string grouping_;
};

TEST(CountText, CountsAreGroupedAsTheLocaleGroupsNumbers)
{
    struct Case {
        const char* locale;
        std::locale value;
        std::uint64_t count;
        std::string text;
    };
    // Each grouping byte gives a group size from the right, and the last size repeats. "\3" makes
    // groups of three, while "\3\2" makes three and then twos, so 1'234'567 becomes 12,34,567.
    // Each locale takes over its new'd facet, whose reference count defaults to 0.
    const std::locale english(std::locale::classic(), new Grouping(',', "\3"));
    const std::locale german(std::locale::classic(), new Grouping('.', "\3"));
    const std::locale indian(std::locale::classic(), new Grouping(',', "\3\2"));
    const std::vector<Case> cases {
        {"C", std::locale::classic(), 43'650, "43650"},
        {"English", english, 0, "0"},
        {"English", english, 999, "999"},
        {"English", english, 43'650, "43,650"},
        {"English", english, 1'234'567, "1,234,567"},
        {"German", german, 50'000, "50.000"},
        {"Indian", indian, 1'234'567, "12,34,567"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(device_sync::grouped_count(c.count, c.value), c.text) << c.locale << " " << c.count;
}

} // namespace
