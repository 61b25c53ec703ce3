/*
 * Reads fields out of yt-dlp's JSON without throwing. Every reader goes through `member`, which
 * gives nullptr for a non-object or a missing key, and each reader checks the JSON type before
 * calling get. A wrong type therefore reads as empty text, zero or false.
 */
#include "backend/ytdlp/json.hpp"

namespace backend::ytdlp {

const Json* member(const Json& value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto const found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::string json_string(const Json& value, std::string_view key)
{
    const Json* const found = member(value, key);
    return found != nullptr && found->is_string() ? found->get<std::string>() : std::string {};
}

std::uint64_t json_u64(const Json& value, std::string_view key)
{
    const Json* const found = member(value, key);
    if (found == nullptr)
        return 0;
    if (found->is_number_unsigned())
        return found->get<std::uint64_t>();
    if (found->is_number_integer()) {
        auto const number = found->get<std::int64_t>();
        // A negative integer such as -5 reads as 0, rather than wrapping to a huge count.
        return number < 0 ? 0 : static_cast<std::uint64_t>(number);
    }
    return 0;
}

double json_f64(const Json& value, std::string_view key)
{
    const Json* const found = member(value, key);
    // Integers count as numbers too, so 3 reads as 3.0.
    return found != nullptr && found->is_number() ? found->get<double>() : 0.0;
}

bool json_bool(const Json& value, std::string_view key)
{
    const Json* const found = member(value, key);
    // True only for a real boolean true; the number 1 and the text "true" both read as false.
    return found != nullptr && found->is_boolean() && found->get<bool>();
}

std::string first_string(const Json& value, std::initializer_list<std::string_view> keys)
{
    for (std::string_view const key : keys) {
        std::string text = json_string(value, key);
        // An empty string value is skipped like a missing key, so {"title":"","name":"x"} with
        // keys title then name gives "x".
        if (!text.empty())
            return text;
    }
    return {};
}

} // namespace backend::ytdlp
