#include "orvo/ui/access/atk_bridge.hpp"

#include "orvo/media/sd_bus_handles.hpp"
#include "orvo/ui/log.hpp"
#include "orvo/ui/widget/widget.hpp"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <dlfcn.h>
#include <unordered_set>
#include <utility>
#include <vector>

namespace orvo_ui::access {

namespace {

// ATK asks its toolkit through class functions without a context: they reach the one running
// bridge through these, set while it runs. UI thread only.
AtkBridge* running_bridge = nullptr;
// The bridge library starts once per process (its clean-up is not called, see ~AtkBridge).
bool bridge_started = false;
AtkUtilClass* util_class = nullptr; // one class reference while a bridge runs
guint (*default_add_listener)(GSignalEmissionHook, const gchar*) = nullptr;
void (*default_remove_listener)(guint) = nullptr;
AtkObject* (*default_get_root)() = nullptr;
const gchar* (*default_toolkit_name)() = nullptr;
const gchar* (*default_toolkit_version)() = nullptr;
std::unordered_set<guint>* counted_listeners = nullptr;

AtkObject* util_get_root()
{
    return running_bridge != nullptr ? running_bridge->application() : nullptr;
}

const gchar* util_toolkit_name()
{
    return "orvo_ui";
}

const gchar* util_toolkit_version()
{
    return "1.0";
}

// The bridge registers its event listeners when the first reader talks to the application and
// removes them when the last one leaves: counting them tells whether anyone listens.
guint util_add_listener(GSignalEmissionHook listener, const gchar* event_type)
{
    const guint id = default_add_listener != nullptr ? default_add_listener(listener, event_type) : 0;
    if (id != 0 && running_bridge != nullptr && counted_listeners->insert(id).second) {
        running_bridge->count_listener(1);
    }
    return id;
}

void util_remove_listener(guint id)
{
    if (default_remove_listener != nullptr) {
        default_remove_listener(id);
    }
    if (running_bridge != nullptr && counted_listeners->erase(id) > 0) {
        running_bridge->count_listener(-1);
    }
}

void install_util(AtkBridge& bridge)
{
    running_bridge = &bridge;
    counted_listeners = new std::unordered_set<guint>();
    util_class = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    default_add_listener = util_class->add_global_event_listener;
    default_remove_listener = util_class->remove_global_event_listener;
    default_get_root = util_class->get_root;
    default_toolkit_name = util_class->get_toolkit_name;
    default_toolkit_version = util_class->get_toolkit_version;
    util_class->add_global_event_listener = util_add_listener;
    util_class->remove_global_event_listener = util_remove_listener;
    util_class->get_root = util_get_root;
    util_class->get_toolkit_name = util_toolkit_name;
    util_class->get_toolkit_version = util_toolkit_version;
}

void uninstall_util()
{
    util_class->add_global_event_listener = default_add_listener;
    util_class->remove_global_event_listener = default_remove_listener;
    util_class->get_root = default_get_root;
    util_class->get_toolkit_name = default_toolkit_name;
    util_class->get_toolkit_version = default_toolkit_version;
    g_type_class_unref(util_class);
    util_class = nullptr;
    delete counted_listeners;
    counted_listeners = nullptr;
    running_bridge = nullptr;
}

bool environment_set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Whether the session runs an accessibility bus. Without a session bus the bridge would start
// one of its own through the X server (dbus-launch), and on a session bus without the
// accessibility bus it only warns: in both cases nothing could listen.
bool accessibility_bus_reachable()
{
    if (environment_set("AT_SPI_BUS_ADDRESS")) {
        return true;
    }
    if (!environment_set("DBUS_SESSION_BUS_ADDRESS")) {
        return false;
    }
    sd_bus* raw = nullptr;
    if (sd_bus_open_user(&raw) < 0) {
        return false;
    }
    const orvo::media::SdBusPtr bus(raw);
    constexpr std::uint64_t kAskTimeoutUs = 2'000'000;
    sd_bus_set_method_call_timeout(bus.get(), kAskTimeoutUs);
    sd_bus_error error {};
    sd_bus_message* reply_raw = nullptr;
    const int asked = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", &error, &reply_raw, "s", "org.a11y.Bus");
    sd_bus_error_free(&error);
    if (asked < 0) {
        return false;
    }
    const orvo::media::SdBusMessagePtr reply(reply_raw);
    int owned = 0;
    return sd_bus_message_read(reply.get(), "b", &owned) >= 0 && owned != 0;
}

} // namespace

std::unique_ptr<AtkBridge> AtkBridge::start(
    AccessSubject& subject, std::string application_name, std::function<void()> wake)
{
    if (const char* off = std::getenv("NO_AT_BRIDGE"); off != nullptr && std::atoi(off) == 1) {
        logger()->debug("accessibility bridge off: NO_AT_BRIDGE=1");
        return nullptr;
    }
    if (bridge_started) {
        logger()->warn("the accessibility bridge ran in this process already; it starts once");
        return nullptr;
    }
    if (!accessibility_bus_reachable()) {
        logger()->debug("no accessibility bus in this session; the accessibility bridge stays off");
        return nullptr;
    }
    // The bridge stays loaded once it ran: it registers GLib types that cannot be unloaded.
    void* library = ::dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        logger()->warn("the accessibility bridge is not installed (libatk-bridge-2.0.so.0): {}", ::dlerror());
        return nullptr;
    }
    auto* init = reinterpret_cast<BridgeInit>(::dlsym(library, "atk_bridge_adaptor_init"));
    if (init == nullptr) {
        logger()->warn("the accessibility bridge library lacks its entry points");
        return nullptr;
    }
    std::unique_ptr<AtkBridge> bridge(new AtkBridge(subject, std::move(application_name)));
    bridge->pump_ = GlibPump::start(std::move(wake));
    if (!bridge->pump_) {
        return nullptr;
    }
    install_util(*bridge);
    bridge->application_ = new_application_object(*bridge);
    bridge_started = true;
    if (init(nullptr, nullptr) != 0) {
        logger()->warn("the accessibility bridge did not start");
        return nullptr;
    }
    logger()->info("accessibility bridge started");
    return bridge;
}

AtkBridge::AtkBridge(AccessSubject& subject, std::string application_name)
    : subject_(subject)
    , application_name_(std::move(application_name))
{ }

AtkBridge::~AtkBridge()
{
    // The bridge's own clean-up is not called: the bridge ends with the frame loop, when the
    // process ends, and that clean-up (at-spi2-core 2.46) frees its state but for the tables
    // it built, which would then be lost. Left in place, its state stays with its globals; the
    // registry drops the application when its connection closes with the process. What would
    // still reach this bridge is cut off below, and nothing dispatches its requests any more.
    forget_objects();
    if (application_ != nullptr) {
        detach_node(application_);
        g_object_unref(application_);
    }
    if (running_bridge == this) {
        uninstall_util();
    }
}

void AtkBridge::forget_objects()
{
    for (auto& [key, object] : objects_) {
        detach_node(object);
        g_object_unref(object);
    }
    objects_.clear();
}

void AtkBridge::dispatch()
{
    pump_->dispatch();
}

std::optional<GlibPump::Clock::time_point> AtkBridge::next_deadline() const
{
    return pump_->next_deadline();
}

const AccessTree& AtkBridge::tree()
{
    if (!collected_at_ || *collected_at_ != subject_.rebuilds()) {
        collect(listening());
    }
    return tree_;
}

const AccessEntry* AtkBridge::entry(const std::string& key)
{
    const AccessTree& current = tree();
    const auto index = current.find_key(key);
    return index ? &current.at(*index) : nullptr;
}

AtkObject* AtkBridge::object_at(std::size_t index)
{
    const AccessEntry& entry = tree().at(index);
    if (const auto found = objects_.find(entry.key); found != objects_.end()) {
        return found->second;
    }
    AtkObject* object = new_node_object(*this, entry.key, entry.node.role);
    objects_.emplace(entry.key, object);
    return object;
}

void AtkBridge::collect(bool announce)
{
    // The widgets of the old tree may be gone already: only its keys are read below, and the
    // new tree is in place before any listener can ask about an object.
    AccessTree old = std::exchange(tree_, AccessTree::collect(subject_.root()));
    collected_at_ = subject_.rebuilds();
    struct Removal {
        AtkObject* object;
        std::optional<std::string> parent_key; // none when it had no parent to tell
        std::size_t index_in_parent;
    };
    // An entry under the same key is the same object when it kept its role (a page's third
    // card is the next page's third card, named anew).
    const auto kept = [&](const std::string& key) {
        const auto before = old.find_key(key);
        const auto now = tree_.find_key(key);
        return before && now && old.at(*before).node.role == tree_.at(*now).node.role;
    };
    std::vector<Removal> removed;
    std::vector<std::pair<AtkObject*, std::pair<const AccessEntry*, const AccessEntry*>>> changed;
    for (auto it = objects_.begin(); it != objects_.end();) {
        if (kept(it->first)) {
            changed.emplace_back(it->second,
                std::pair {&old.at(*old.find_key(it->first)), &tree_.at(*tree_.find_key(it->first))});
            ++it;
            continue;
        }
        // Objects whose widget is gone answer as defunct from now on.
        detach_node(it->second);
        const auto before = old.find_key(it->first);
        if (before && *before != 0) {
            const AccessEntry& entry = old.at(*before);
            removed.push_back(Removal {it->second, old.at(entry.parent).key, entry.index_in_parent});
        } else {
            removed.push_back(Removal {it->second, std::nullopt, 0});
        }
        it = objects_.erase(it);
    }
    for (const auto& gone : removed) {
        if (announce) {
            // Only parents a reader has seen (they have an object) are told of their children.
            const auto parent = gone.parent_key ? objects_.find(*gone.parent_key) : objects_.end();
            if (parent != objects_.end()) {
                g_signal_emit_by_name(parent->second, "children-changed::remove",
                    static_cast<guint>(gone.index_in_parent), gone.object);
            }
            atk_object_notify_state_change(gone.object, ATK_STATE_DEFUNCT, TRUE);
        }
        g_object_unref(gone.object);
    }
    if (!announce) {
        return;
    }
    for (const auto& [object, entries] : changed) {
        const auto& [before, now] = entries;
        if (now->key.empty() || now->key == AccessTree::kStatusKey) {
            continue; // the window's own news go out after each frame
        }
        if (before->node.name != now->node.name) {
            g_object_notify(G_OBJECT(object), "accessible-name");
        }
        if (before->node.toggled != now->node.toggled && now->node.toggled) {
            atk_object_notify_state_change(object, ATK_STATE_CHECKED, *now->node.toggled ? TRUE : FALSE);
        }
    }
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        const AccessEntry& entry = tree_.at(i);
        if (kept(entry.key)) {
            continue;
        }
        const auto parent = objects_.find(tree_.at(entry.parent).key);
        if (parent != objects_.end()) {
            g_signal_emit_by_name(parent->second, "children-changed::add",
                static_cast<guint>(entry.index_in_parent), object_at(i));
        }
    }
}

void AtkBridge::after_frame()
{
    if (!listening()) {
        // A reader that starts listening later is told of changes from then on.
        focused_key_.reset();
        window_name_.reset();
        status_.reset();
        return;
    }
    tree();
    announce_window();
    announce_focus();
    // What was announced may have left the bridge's connection with work for the context.
    pump_->note_work();
}

void AtkBridge::announce_window()
{
    const auto node = subject_.root().accessibility().value_or(widget::AccessNode {});
    const std::string name = node.name.value_or(std::string());
    const std::string status = node.status.value_or(std::string());
    if (!window_name_) {
        // The first frame a reader listens to: what it sees is what it asked for.
        window_name_ = name;
        status_ = status;
        busy_ = node.busy;
        return;
    }
    AtkObject* window = object_at(0);
    if (name != *window_name_) {
        window_name_ = name;
        g_object_notify(G_OBJECT(window), "accessible-name");
    }
    if (node.busy != busy_) {
        busy_ = node.busy;
        atk_object_notify_state_change(window, ATK_STATE_BUSY, busy_ ? TRUE : FALSE);
    }
    if (status != *status_) {
        status_ = status;
        if (const auto line = objects_.find(std::string(AccessTree::kStatusKey)); line != objects_.end()) {
            g_object_notify(G_OBJECT(line->second), "accessible-name");
        }
    }
}

void AtkBridge::announce_focus()
{
    std::optional<std::size_t> index = tree_.find(subject_.focused());
    const std::optional<std::string> key = index ? std::optional(tree_.at(*index).key) : std::nullopt;
    if (key == focused_key_) {
        return;
    }
    if (focused_key_) {
        if (const auto old = objects_.find(*focused_key_); old != objects_.end()) {
            atk_object_notify_state_change(old->second, ATK_STATE_FOCUSED, FALSE);
        }
    }
    focused_key_ = key;
    if (index) {
        atk_object_notify_state_change(object_at(*index), ATK_STATE_FOCUSED, TRUE);
    }
}

bool AtkBridge::perform(const std::string& key, widget::AccessAction action)
{
    const AccessEntry* found = entry(key);
    if (found == nullptr || found->widget == nullptr) {
        return false;
    }
    if (found->part) {
        return found->widget->perform_part_action(*found->part, widget::Action {action});
    }
    return found->widget->perform_action(widget::Action {action});
}

bool AtkBridge::focus(const std::string& key)
{
    const AccessEntry* found = entry(key);
    if (found == nullptr || found->widget == nullptr || !found->widget->is_focusable()) {
        return false;
    }
    subject_.focus(*found->widget);
    return true;
}

} // namespace orvo_ui::access
