/*
 * Each write replaces the whole stored text under the mutex; text() returns a copy, or none before
 * the first write.
 */
#include "skimmer/client/settings.hpp"

namespace skimmer::client {

void MemoryCacheStorage::write(std::string text)
{
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
}

std::optional<std::string> MemoryCacheStorage::text() const
{
    std::lock_guard lock(mutex_);
    return text_;
}

} // namespace skimmer::client
