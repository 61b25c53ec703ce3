#pragma once

#include "model/screen.hpp"

#include <optional>
#include <vector>

namespace app {

// The current screen with the screens behind it (back) and ahead of it (forward); the
// last element of each stack is its top. UI thread only.
class Navigation {
public:
    explicit Navigation(model::Screen current = model::Screen::home())
        : current_(std::move(current))
    { }

    // Makes the screen current; the old one goes on the back stack and the forward stack
    // empties. Nothing when the screen is already current.
    void push(model::Screen screen);
    // The top of the back stack becomes current and the old current screen goes on the
    // forward stack. Answers the new current screen; none (and no change) when there is
    // nothing to go back to.
    std::optional<model::Screen> back();
    // The reverse of `back`: the top of the forward stack becomes current and the old
    // current screen goes on the back stack. None (and no change) when there is nothing ahead.
    std::optional<model::Screen> forward();
    // Makes the screen current without growing the back stack; a back-stack top equal to
    // it is removed first, so going back never shows it twice.
    void replace(model::Screen screen);
    // Puts the screen in the current one's place; the stacks stay as they are.
    void set_current(model::Screen screen) { current_ = std::move(screen); }
    // Makes the screen current and forgets both stacks.
    void reset(model::Screen screen);

    [[nodiscard]] const model::Screen& current() const { return current_; }
    [[nodiscard]] const std::vector<model::Screen>& back_stack() const { return back_; }
    [[nodiscard]] const std::vector<model::Screen>& forward_stack() const { return forward_; }
    [[nodiscard]] bool can_go_back() const { return !back_.empty(); }
    [[nodiscard]] bool can_go_forward() const { return !forward_.empty(); }

private:
    model::Screen current_;
    std::vector<model::Screen> back_;
    std::vector<model::Screen> forward_;
};

} // namespace app
