/*
 * Validates ids and web addresses by length and character set. The three id checks share
 * in_alphabet, which accepts only ASCII letters, digits, '-' and '_', and which accepts empty
 * text, so each check sets its own length bounds.
 */
#include "skimmer/model/ids.hpp"

namespace skimmer::model {
namespace {

bool in_alphabet(std::string_view text)
{
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
            || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_video_id(std::string_view id)
{
    return id.size() == 11 && in_alphabet(id);
}

bool is_channel_id(std::string_view id)
{
    // Requiring a length above 2 means at least one character must follow "UC".
    return id.size() > 2 && id.size() <= 64 && id.starts_with("UC") && in_alphabet(id);
}

bool is_playlist_id(std::string_view id)
{
    return id.size() >= 2 && id.size() <= 64 && in_alphabet(id);
}

bool is_web_url(std::string_view url)
{
    std::string_view rest;
    if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("//")) {
        rest = url.substr(2);
    } else {
        return false;
    }
    if (rest.empty() || rest.front() == '/') {
        return false;
    }
    // Every character, including the scheme, is scanned: any control byte, space, DEL or backslash
    // rejects the address, while bytes above 0x7F pass.
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace skimmer::model
