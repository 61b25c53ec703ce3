/*
 * Keeps a text and its generation behind a read-write lock: read and generation copy them under
 * the shared lock, while publish first asks the wake handle for authorization and only then
 * replaces the text and increments the generation under the exclusive lock.
 */
#include "orvo/ui/local_state/text_state.hpp"

#include <mutex>

namespace orvo_ui::local_state {

TextState::TextState(std::string initial)
    : text_(std::move(initial))
    , wake_(WakeHandle::create())
{ }

std::pair<std::string, std::uint64_t> TextState::read() const
{
    const std::shared_lock lock(mutex_);
    return {text_, generation_};
}

std::uint64_t TextState::generation() const
{
    const std::shared_lock lock(mutex_);
    return generation_;
}

std::pair<bool, std::uint64_t> TextState::publish(std::string text)
{
    if (!wake_.authorize_publication()) {
        // A refused publication changes nothing and reports the current generation.
        return {false, generation()};
    }
    const std::unique_lock lock(mutex_);
    text_ = std::move(text);
    ++generation_;
    return {true, generation_};
}

SharedTextState new_text_state(std::string initial)
{
    return std::make_shared<TextState>(std::move(initial));
}

std::pair<bool, std::uint64_t> publish_text(const SharedTextState& cell, std::string text)
{
    return cell->publish(std::move(text));
}

std::string local_state_text(const SharedTextState& cell)
{
    return cell->read().first;
}

} // namespace orvo_ui::local_state
