#include "model/screen_info.hpp"

namespace model {

std::string screen_key(const Screen& screen)
{
    const auto& info = screen_info(screen.kind);
    if (!info.carries_text) {
        return std::string(info.word);
    }
    std::string key(info.word);
    key += ':';
    key += screen.text;
    return key;
}

} // namespace model
