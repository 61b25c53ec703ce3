#pragma once

#include "model/screen.hpp"
#include "orvo/ui/icon/icon.hpp"
#include "orvo/ui/widget/scrollable.hpp"

namespace screens {

struct PageRequest;

// What the screens layer adds to a row of `model::screen_table`: the screen's icon (rail
// entry, page header) and the builder of its page. One row per `Screen::Kind`, in order,
// checked when this file compiles.
struct ScreenView {
    model::Screen::Kind kind;
    orvo_ui::icon::Icon icon;
    orvo_ui::widget::Scrollable (*page)(const PageRequest& request);
};

[[nodiscard]] const ScreenView& screen_view(model::Screen::Kind kind);

} // namespace screens
