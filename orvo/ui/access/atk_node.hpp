#pragma once

#include "orvo/ui/access/access_tree.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/widget/action.hpp"

#include <atk/atk.h>
#include <string>

namespace orvo_ui::access {

// What the exported objects ask of the bridge that made them. Called from ATK on the UI
// thread, while GLib's context dispatches a request of assistive technology.
class NodeSource {
public:
    virtual ~NodeSource() = default;
    // The entry the key names in the tree as it is now; none once its widget is gone.
    virtual const AccessEntry* entry(const std::string& key) = 0;
    // The object of an entry of that same tree; the source keeps the reference.
    virtual AtkObject* object_at(std::size_t index) = 0;
    // The application's object, the window's parent.
    virtual AtkObject* application() = 0;
    virtual const std::string& application_name() const = 0;
    // Carries out the action on the entry's widget, as its click or key would.
    virtual bool perform(const std::string& key, widget::AccessAction action) = 0;
    // Moves keyboard focus to the entry's widget.
    virtual bool focus(const std::string& key) = 0;
    // A rectangle of the window (layout pixels) in device pixels of the window or the screen.
    virtual Rect to_device(const Rect& rect, bool screen) const = 0;
};

// A new object for the application (its one child is the window) or for the entry with the
// key, with one reference for the caller. A node whose entry shows text (a field) also offers
// its text.
AtkObject* new_application_object(NodeSource& source);
AtkObject* new_node_object(NodeSource& source, std::string key, widget::Role role);

// The object's entry key ("" for the window).
const std::string& node_key(AtkObject* object);
// Cuts the object off its source: from now on it answers as a defunct object (assistive
// technology may still hold it).
void detach_node(AtkObject* object);

// The ATK role of a node role.
AtkRole atk_role(widget::Role role, bool status_line);

} // namespace orvo_ui::access
