/*
 * Maps the Language and Country enums to their code strings and back through two fixed tables, in
 * which an enumerator's numeric value is its index. The order of each table therefore has to match
 * the order of its enum. Inserting a code anywhere except at the position of a matching new
 * enumerator shifts every later mapping.
 */
#include "skimmer/param/locale.hpp"

namespace skimmer::param {
namespace {

constexpr std::array<std::string_view, 83> kLanguageCodes {
    "af", "am", "ar", "as", "az", "be", "bg", "bn", "bs", "ca", "cs", "da", "de", "el", "en", "en-GB",
    "en-IN", "es", "es-419", "es-US", "et", "eu", "fa", "fi", "fil", "fr", "fr-CA", "gl", "gu", "hi", "hr",
    "hu", "hy", "id", "is", "it", "iw", "ja", "ka", "kk", "km", "kn", "ko", "ky", "lo", "lt", "lv", "mk",
    "ml", "mn", "mr", "ms", "my", "ne", "nl", "no", "or", "pa", "pl", "pt", "pt-PT", "ro", "ru", "si", "sk",
    "sl", "sq", "sr", "sr-Latn", "sv", "sw", "ta", "te", "th", "tr", "uk", "ur", "uz", "vi", "zh-CN", "zh-HK",
    "zh-TW", "zu",
};

constexpr std::array<std::string_view, 110> kCountryCodes {
    "AE", "AR", "AT", "AU", "AZ", "BA", "BD", "BE", "BG", "BH", "BO", "BR", "BY", "CA", "CH", "CL", "CO",
    "CR", "CY", "CZ", "DE", "DK", "DO", "DZ", "EC", "EE", "EG", "ES", "FI", "FR", "GB", "GE", "GH", "GR",
    "GT", "HK", "HN", "HR", "HU", "ID", "IE", "IL", "IN", "IQ", "IS", "IT", "JM", "JO", "JP", "KE", "KH",
    "KR", "KW", "KZ", "LA", "LB", "LI", "LK", "LT", "LU", "LV", "LY", "MA", "ME", "MK", "MT", "MX", "MY",
    "NG", "NI", "NL", "NO", "NP", "NZ", "OM", "PA", "PE", "PG", "PH", "PK", "PL", "PR", "PT", "PY", "QA",
    "RO", "RS", "RU", "SA", "SE", "SG", "SI", "SK", "SN", "SV", "TH", "TN", "TR", "TW", "TZ", "UA", "UG",
    "US", "UY", "VE", "VN", "YE", "ZA", "ZW", "ZZ",
};

} // namespace

std::string_view language_code(Language language)
{
    // If the value is out of range, for example after a cast, at() throws std::out_of_range
    // instead of reading past the table.
    return kLanguageCodes.at(static_cast<std::size_t>(language));
}

// A linear scan with an exact, case-sensitive comparison, so "EN" or "en-gb" give nullopt; the
// index of the first match becomes the enumerator.
std::optional<Language> language_from_code(std::string_view code)
{
    for (std::size_t i = 0; i < kLanguageCodes.size(); ++i) {
        if (kLanguageCodes[i] == code) {
            return static_cast<Language>(i);
        }
    }
    return std::nullopt;
}

std::string_view country_code(Country country)
{
    return kCountryCodes.at(static_cast<std::size_t>(country));
}

// The same search over the country table, so "us" does not match "US".
std::optional<Country> country_from_code(std::string_view code)
{
    for (std::size_t i = 0; i < kCountryCodes.size(); ++i) {
        if (kCountryCodes[i] == code) {
            return static_cast<Country>(i);
        }
    }
    return std::nullopt;
}

} // namespace skimmer::param
