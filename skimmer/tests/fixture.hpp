#pragma once

#include "skimmer/client/response/reader/json_read.hpp"
#include "skimmer/client/response/reader/read_response.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skimmer::tests {

// The text of a file in the suite's data folder.
std::string fixture_text(std::string_view file);

// One member of a fixture file, changed by a JSON patch (RFC 6902, paths relative to the
// member), as JSON text with its keys in the order of the file.
std::string fixture(std::string_view file, std::string_view member, std::string_view patch = "[]");

// The JSON text with an unknown key holding a deep value added to every object that is no
// renderer-keyed variant.
std::string with_noise(std::string_view json);

// One row of a table test: the fixture member, a patch, and either the expected error
// message or a check of the record read.
template<class T> struct ReadCase {
    const char* name;
    const char* member;
    const char* patch = "[]";
    std::string error;
    std::function<void(const T&)> check;
};

template<class T, auto Reader = &client::response::JsonRead<T>::read>
void run_read_cases(std::string_view file, const std::vector<ReadCase<T>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = fixture(file, c.member, c.patch);
        auto read = client::response::read_response<T, Reader>(json);
        if (!c.error.empty()) {
            ASSERT_FALSE(read) << json;
            EXPECT_EQ(read.error().message(), c.error);
            continue;
        }
        ASSERT_TRUE(read) << read.error().to_string() << "\n" << json;
        if (c.check) {
            c.check(*read);
        }
    }
}

} // namespace skimmer::tests
