#pragma once

#include "orvo/actions/resource.hpp"
#include "orvo/ui/search/search_provider.hpp"
#include "orvo/ui/widget/operation.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::actions {
class ActionHost;
}

namespace orvo_ui::launch {

// Where keyboard focus goes after a change the application made (a dialog closed, a page
// opened): to the first of `ids` whose widget the tree holds. A widget that takes focus gets
// it; any other (a page) leaves nothing focused and becomes where the keyboard starts: Tab
// goes to the first focusable widget in it or after it, Shift+Tab to the last one before it.
struct FocusRequest {
    std::vector<std::string> ids;
};

// The root widget of a running application: besides the frame steps every widget takes,
// the platform asks it alone for the application's action tree and operations, its search
// providers, focus requests and whether it waits on work of its own. The launch record's
// factories build one; a frame driver given a plain widget tree answers the defaults.
// UI thread only.
class ApplicationRoot : public widget::Widget {
public:
    // The platform hands over the action host that keeps the application's shared
    // document, once, before the first frame.
    virtual void attach_action_host(std::shared_ptr<orvo::actions::ActionHost> host) { (void)host; }
    // The process is about to end at once, with no chance to drop the root (the display
    // connection was lost): write what is still pending.
    virtual void save_before_exit() { }
    // The resource tree of actions the application offers to the platform, shared rather than
    // copied: the application never changes a tree it handed out (it builds a new one), so the
    // caller may keep it. By default an empty tree.
    virtual std::shared_ptr<const std::vector<orvo::actions::Resource>> action_resources() const;
    // The resource with the id, wherever the application has it; none when it has none. A
    // tree that lists only the first entries of a long collection still has a resource for
    // every entry a control can name: an application with such a tree answers here. By
    // default the first match in `action_resources`, depth first.
    virtual std::optional<orvo::actions::Resource> action_resource(std::string_view id) const;
    // The action types the root carries out itself as operations rather than dispatching
    // them into the shared document.
    virtual std::vector<std::string> operation_kinds() const { return {}; }
    // Kind 0 declares no kind and is never carried out; none handles nothing.
    virtual widget::OperationAnswer execute_operation(
        std::uint8_t kind, const widget::OperationRecord& operation);
    // execute_operation's answer as one of three outcomes.
    widget::OperationOutcome operation_outcome(std::uint8_t kind, const widget::OperationRecord& operation);
    // The providers the platform's own search asks.
    virtual std::vector<std::unique_ptr<search::SearchProvider>> search_providers() const { return {}; }
    // Where keyboard focus should go, handed over once. The frame driver asks after each
    // frame's layout, so a widget the same change added can take it.
    virtual std::optional<FocusRequest> take_focus_request() { return std::nullopt; }
    // Whether the window should come to the front (the desktop's media controls asked),
    // handed over once; the loop asks after each frame.
    virtual bool take_raise_request() { return false; }
    // Whether the loop should keep syncing while nothing else wakes it (work the root
    // waits on, such as replies from its workers).
    virtual bool needs_idle_sync() const { return false; }
};

} // namespace orvo_ui::launch
