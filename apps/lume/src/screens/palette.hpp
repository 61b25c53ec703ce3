#pragma once

#include "model/library.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "screens/palette_index.hpp"
#include "widgets/flex.hpp"
#include "widgets/intent_queue.hpp"

#include <cstddef>
#include <optional>

// The command palette: a search dialog over the whole window.
namespace screens {

inline constexpr std::size_t kPaletteRows = 8;

// The rows the palette shows for the library's query: the first eight entries.
[[nodiscard]] std::vector<PaletteEntry> palette_rows(
    const model::Library& library, const PaletteIndex& index);

// None while the library's palette-open flag is false; otherwise the scrim with the
// palette card: the input bound to `query_cell`, then "Type to search across Lume", "No
// matches" or one row per entry, the row at `selection` highlighted. `index` must have
// been refreshed from `library`. UI thread only.
[[nodiscard]] std::optional<widgets::Flex> command_palette(const model::Library& library,
    const widgets::IntentQueue& intents, const orvo_ui::theme::Theme& theme,
    const orvo_ui::local_state::SharedTextState& query_cell, const PaletteIndex& index,
    std::size_t selection);

} // namespace screens
