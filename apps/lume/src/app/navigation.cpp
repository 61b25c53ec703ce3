#include "app/navigation.hpp"

namespace app {

void Navigation::push(model::Screen screen)
{
    if (screen == current_) {
        return;
    }
    back_.push_back(std::move(current_));
    current_ = std::move(screen);
    forward_.clear();
}

std::optional<model::Screen> Navigation::back()
{
    if (back_.empty()) {
        return std::nullopt;
    }
    forward_.push_back(std::move(current_));
    current_ = std::move(back_.back());
    back_.pop_back();
    return current_;
}

std::optional<model::Screen> Navigation::forward()
{
    if (forward_.empty()) {
        return std::nullopt;
    }
    back_.push_back(std::move(current_));
    current_ = std::move(forward_.back());
    forward_.pop_back();
    return current_;
}

void Navigation::replace(model::Screen screen)
{
    if (!back_.empty() && back_.back() == screen) {
        back_.pop_back();
    }
    current_ = std::move(screen);
}

void Navigation::reset(model::Screen screen)
{
    current_ = std::move(screen);
    back_.clear();
    forward_.clear();
}

} // namespace app
