#pragma once

#include "orvo/ui/access/access_subject.hpp"
#include "orvo/ui/access/access_tree.hpp"
#include "orvo/ui/access/atk_node.hpp"
#include "orvo/ui/access/glib_pump.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace orvo_ui::access {

// Exports a window's accessibility nodes to the desktop's assistive technology (screen
// readers) over AT-SPI 2, through ATK and the AT-SPI bridge that non-GTK toolkits load.
//
// The bridge library is loaded only when the session has an accessibility bus. Nothing is
// read from the widget tree until assistive technology asks: the exported tree is collected
// at the first question after each rebuild. While a reader listens, focus moves, a new page
// (the window's name), the window's busy state and its status line are announced after each
// frame, and rebuilt parts of the tree as children changed. Actions run through the widgets'
// own accessibility actions, the route of their click or key.
//
// One bridge per process, started once (ATK keeps its root in a global, and the bridge library
// is not started twice). UI thread only.
class AtkBridge final : public NodeSource {
public:
    // None when the session has no accessibility bus, NO_AT_BRIDGE=1 asks for none, a bridge
    // ran in this process before, or the bridge library is missing or does not start (logged). `wake` is
    // called from another thread when assistive technology asks something: the loop must call `dispatch`
    // soon.
    static std::unique_ptr<AtkBridge> start(
        AccessSubject& subject, std::string application_name, std::function<void()> wake);
    ~AtkBridge() override;
    AtkBridge(const AtkBridge&) = delete;
    AtkBridge& operator=(const AtkBridge&) = delete;

    // Answers what assistive technology asked since the last call, without blocking.
    void dispatch();
    // When the bridge's next timer is due; none when it has none.
    std::optional<GlibPump::Clock::time_point> next_deadline() const;
    // After each frame: announces what changed to the readers that listen.
    void after_frame();

    // Whether a reader listens to the bridge's events.
    bool listening() const { return listeners_ > 0; }

    // NodeSource
    const AccessEntry* entry(const std::string& key) override;
    AtkObject* object_at(std::size_t index) override;
    AtkObject* application() override { return application_; }
    const std::string& application_name() const override { return application_name_; }
    bool perform(const std::string& key, widget::AccessAction action) override;
    bool focus(const std::string& key) override;
    Rect to_device(const Rect& rect, bool screen) const override { return subject_.to_device(rect, screen); }

    // Called by ATK's event registration (C callbacks).
    void count_listener(int change) { listeners_ += change; }

private:
    using BridgeInit = int (*)(int*, char***);

    AtkBridge(AccessSubject& subject, std::string application_name);
    // The tree of the current widgets, collected again when the widgets were rebuilt.
    const AccessTree& tree();
    // Collects the tree again; with a reader listening, tells it which entries came and went.
    void collect(bool announce);
    void announce_focus();
    void announce_window();
    void forget_objects();

    AccessSubject& subject_;
    std::string application_name_;
    std::unique_ptr<GlibPump> pump_;
    AtkObject* application_ = nullptr; // one reference
    AccessTree tree_;
    std::optional<std::uint64_t> collected_at_; // the rebuild count the tree was read at
    std::unordered_map<std::string, AtkObject*> objects_; // by entry key, one reference each
    int listeners_ = 0;
    // What the readers were last told.
    std::optional<std::string> focused_key_;
    std::optional<std::string> window_name_;
    std::optional<std::string> status_;
    bool busy_ = false;
};

} // namespace orvo_ui::access
