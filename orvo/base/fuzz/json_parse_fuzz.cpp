// libFuzzer target: the strict JSON reader. Any text is refused cleanly or gives a value
// whose compact text reads back as the same value.

#include "orvo/base/json/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto value = orvo::json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) {
        (void)value.error().to_string();
        return 0;
    }
    const auto again = orvo::json::parse(value->dump());
    if (!again || *again != *value) {
        std::abort();
    }
    return 0;
}
