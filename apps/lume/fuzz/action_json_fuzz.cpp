// libFuzzer target: the readers of the application's actions and operations (the library's
// actions, the owner-local history's actions and the user-interface operations), which take
// JSON text from outside callers and from stored documents. Text is refused with an error or
// gives a value whose written form reads back as the same value.

#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "history_store/owner_history_action.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

template<class Value, class Write> void round_trip(std::string_view text, Write write)
{
    auto read = Value::deserialize(text);
    if (!read) {
        check(!read.error().to_string().empty());
        return;
    }
    auto again = Value::deserialize(write(*read));
    check(again.has_value() && *again == *read);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    round_trip<actions::LumeAction>(text, [](const auto& action) { return action.serialize_to_string(); });
    round_trip<actions::LumeOperation>(text, [](const auto& operation) { return operation.serialize(); });
    round_trip<history_store::OwnerHistoryAction>(
        text, [](const auto& action) { return action.serialize_to_string(); });
    return 0;
}
