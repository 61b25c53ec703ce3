/*
 * Implements the ATK objects the bridge hands out: one GObject type answers the AtkObject,
 * AtkComponent and AtkAction calls from its NodeData, and a subtype adds AtkText for text fields.
 * Each object stores only its NodeSource and entry key. Every question looks the entry up again
 * through the source, so answers follow the current tree, and live_node reads states from the
 * widget itself. The application object sits above entry 0. Once detach_node clears the source, an
 * object answers with no parent, no children and the defunct state.
 */
#include "orvo/ui/access/atk_node.hpp"

#include "orvo/ui/widget/widget.hpp"

#include <cmath>
#include <optional>

// ATK's objects are GObjects: the types below are registered with GLib's type system the
// first time an object is made, and stay registered for the life of the process.

namespace orvo_ui::access {

namespace {

// What one object knows; the GObject instance holds it by pointer.
struct NodeData {
    // Cleared by detach_node; every accessor checks it before it reaches the source.
    NodeSource* source = nullptr; // none once detached
    std::string key;
    // Marks the object made by new_application_object, which has no key and sits above the window.
    bool application = false;
    // Set at creation and never changed: it picks the object's GType and its ATK role.
    widget::Role role = widget::Role::Unknown;
    // ATK hands out borrowed strings: each lives here until the next ask.
    std::string name;
    std::string description;
    std::string action_name;
};

} // namespace

} // namespace orvo_ui::access

extern "C" {

// The AtkObject must come first so GLib can cast between the two. data is allocated in
// orvo_accessible_init and freed in finalize.
struct OrvoAccessible {
    AtkObject parent;
    orvo_ui::access::NodeData* data;
};

struct OrvoAccessibleClass {
    AtkObjectClass parent_class;
};

// Adds no fields: the separate type exists so that only text fields implement AtkText.
struct OrvoTextAccessible {
    OrvoAccessible parent;
};

struct OrvoTextAccessibleClass {
    OrvoAccessibleClass parent_class;
};

} // extern "C"

namespace orvo_ui::access {

namespace {

// Precondition: the object is one of the types defined below, because the cast is unchecked.
NodeData& data_of(gpointer object)
{
    return *static_cast<OrvoAccessible*>(object)->data;
}

// The entry behind the object, or none for the application, a detached object or an entry
// whose widget is gone.
const AccessEntry* entry_of(gpointer object)
{
    NodeData& data = data_of(object);
    if (data.source == nullptr || data.application) {
        return nullptr;
    }
    return data.source->entry(data.key);
}

// The node as its widget answers now: states change between rebuilds of the tree.
widget::AccessNode live_node(const AccessEntry& entry)
{
    // The status line has no widget, so its snapshot node is returned, carrying the status text
    // read at collect time.
    if (entry.widget == nullptr) {
        return entry.node;
    }
    if (entry.part) {
        auto parts = entry.widget->accessibility_parts();
        // A part index past the widget's current parts falls back to the snapshot, for example
        // part 3 when only 2 parts remain.
        return *entry.part < parts.size() ? std::move(parts[*entry.part]) : entry.node;
    }
    widget::AccessNode node = entry.widget->accessibility().value_or(entry.node);
    // Follows the same rule as walk: an empty rectangle means the widget's own bounds.
    if (node.bounds.is_empty()) {
        node.bounds = entry.widget->bounds();
    }
    return node;
}

bool is_status_line(const AccessEntry& entry)
{
    // The widget check tells the status line apart from a widget with id "status" directly under
    // the window, whose key is also "/status".
    return entry.widget == nullptr && entry.key == AccessTree::kStatusKey;
}

// The action a node offers, by its role: a button activates, a switch toggles.
std::optional<std::pair<widget::AccessAction, const char*>> node_action(widget::Role role)
{
    switch (role) {
    case widget::Role::Button:
        return std::pair {widget::AccessAction::Click, "activate"};
    case widget::Role::Switch:
        return std::pair {widget::AccessAction::Toggle, "toggle"};
    default:
        return std::nullopt;
    }
}

// --- AtkObject ---

const gchar* node_get_name(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (data.application) {
        // The application's name comes from the source, not the tree; a detached application
        // reports an empty string.
        return data.source != nullptr ? data.source->application_name().c_str() : "";
    }
    const AccessEntry* entry = entry_of(object);
    if (entry == nullptr) {
        // With no entry the last name handed out is repeated, so a defunct object keeps its name.
        return data.name.c_str();
    }
    // Read live, so a renamed control answers with its new name before the next rebuild.
    data.name = live_node(*entry).name.value_or(std::string());
    return data.name.c_str();
}

const gchar* node_get_description(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (const AccessEntry* entry = entry_of(object)) {
        data.description = live_node(*entry).description.value_or(std::string());
    }
    return data.description.c_str();
}

AtkRole node_get_role(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (data.application) {
        return ATK_ROLE_APPLICATION;
    }
    // Uses the role stored at creation, so it still answers after the object is detached.
    return atk_role(data.role, data.key == AccessTree::kStatusKey);
}

AtkObject* node_get_parent(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (data.application || data.source == nullptr) {
        return nullptr;
    }
    const AccessEntry* entry = entry_of(object);
    if (entry == nullptr) {
        return nullptr;
    }
    // Only the window (entry 0) has an empty key. Its parent is the application object, not entry
    // 0 itself, as the tree's parent field would say.
    if (data.key.empty()) {
        return data.source->application();
    }
    // object_at creates the parent's object on demand if no reader has seen it yet.
    return data.source->object_at(entry->parent);
}

gint node_get_n_children(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (data.application) {
        // The application has the window as its one child until it is detached.
        return data.source != nullptr ? 1 : 0;
    }
    const AccessEntry* entry = entry_of(object);
    return entry != nullptr ? static_cast<gint>(entry->children.size()) : 0;
}

AtkObject* node_ref_child(AtkObject* object, gint index)
{
    NodeData& data = data_of(object);
    if (data.source == nullptr || index < 0) {
        return nullptr;
    }
    AtkObject* child = nullptr;
    if (data.application) {
        child = index == 0 ? data.source->object_at(0) : nullptr;
    } else if (const AccessEntry* entry = entry_of(object);
               entry != nullptr && static_cast<std::size_t>(index) < entry->children.size()) {
        child = data.source->object_at(entry->children[static_cast<std::size_t>(index)]);
    }
    // ref_child must return a new reference; the bridge keeps its own reference in objects_.
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_get_index_in_parent(AtkObject* object)
{
    NodeData& data = data_of(object);
    if (data.application) {
        return -1;
    }
    // The window is the application's only child, so its index is 0.
    if (data.key.empty()) {
        return 0;
    }
    const AccessEntry* entry = entry_of(object);
    return entry != nullptr ? static_cast<gint>(entry->index_in_parent) : -1;
}

AtkStateSet* node_ref_state_set(AtkObject* object)
{
    // The caller receives this set's reference, so it is made before any of the early returns.
    AtkStateSet* states = atk_state_set_new();
    NodeData& data = data_of(object);
    if (data.application) {
        return states;
    }
    const AccessEntry* entry = entry_of(object);
    if (entry == nullptr) {
        // Any object whose entry is gone, detached ones included, reports defunct and nothing
        // else.
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    const widget::AccessNode node = live_node(*entry);
    if (!node.disabled) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    // Live bounds can differ from the snapshot; an empty rectangle leaves the node neither visible
    // nor showing.
    if (!node.bounds.is_empty()) {
        atk_state_set_add_state(states, ATK_STATE_VISIBLE);
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (node.focusable) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    }
    if (node.focused) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    if (node.busy) {
        atk_state_set_add_state(states, ATK_STATE_BUSY);
    }
    // toggled is an optional bool: being set makes the node checkable, and its value says whether
    // it is checked.
    if (node.toggled) {
        atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
        if (*node.toggled) {
            atk_state_set_add_state(states, ATK_STATE_CHECKED);
        }
    }
    switch (node.role) {
    case widget::Role::Window:
        atk_state_set_add_state(states, ATK_STATE_ACTIVE);
        atk_state_set_add_state(states, ATK_STATE_RESIZABLE);
        break;
    case widget::Role::TextInput:
    case widget::Role::SearchInput:
        if (!node.disabled) {
            atk_state_set_add_state(states, ATK_STATE_EDITABLE);
        }
        atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
        break;
    default:
        break;
    }
    return states;
}

AtkAttributeSet* add_attribute(AtkAttributeSet* set, const char* name, const char* value)
{
    // Allocated with g_malloc and g_strdup so the caller's atk_attribute_set_free can release
    // them.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup(value);
    // Prepending leaves the list in reverse order of the calls.
    return g_slist_prepend(set, attribute);
}

AtkAttributeSet* node_get_attributes(AtkObject* object)
{
    AtkAttributeSet* set = nullptr;
    if (const AccessEntry* entry = entry_of(object)) {
        if (is_status_line(*entry)) {
            // A new notice is spoken when it arrives, without taking the user elsewhere.
            set = add_attribute(set, "live", "polite");
            set = add_attribute(set, "container-live", "polite");
        }
        if (const auto id = entry->widget != nullptr ? entry->widget->id() : std::nullopt) {
            // The id is copied into a std::string for a NUL-terminated buffer, and g_strdup copies
            // it again before the temporary ends.
            set = add_attribute(set, "id", std::string(*id).c_str());
        }
    }
    return set;
}

// --- AtkComponent ---

void component_get_extents(
    AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coordinates)
{
    // Zero-filled, so an object with no entry or no source reports 0,0 with size 0.
    Rect device {};
    NodeData& data = data_of(component);
    if (const AccessEntry* entry = entry_of(component); entry != nullptr && data.source != nullptr) {
        // The bounds are read live and converted to device pixels, relative to the window or the
        // screen as ATK asks.
        device = data.source->to_device(live_node(*entry).bounds, coordinates == ATK_XY_SCREEN);
    }
    // Rounds to the nearest pixel, so 10.5 gives 11, and skips any output the caller passed as
    // null.
    const auto set = [](gint* out, double value) {
        if (out != nullptr) {
            *out = static_cast<gint>(std::lround(value));
        }
    };
    set(x, device.x0);
    set(y, device.y0);
    set(width, device.width());
    set(height, device.height());
}

gboolean component_grab_focus(AtkComponent* component)
{
    NodeData& data = data_of(component);
    // The application cannot take focus. For a node, the source decides, for example by whether
    // the widget is focusable.
    return data.source != nullptr && !data.application && data.source->focus(data.key);
}

void component_init(AtkComponentIface* iface)
{
    iface->get_extents = component_get_extents;
    iface->grab_focus = component_grab_focus;
}

// --- AtkAction ---

gint action_get_n_actions(AtkAction* action)
{
    const AccessEntry* entry = entry_of(action);
    // Disabled buttons and switches report no action; the disabled state comes from the live node,
    // the role from the snapshot.
    return entry != nullptr && node_action(entry->node.role) && !live_node(*entry).disabled ? 1 : 0;
}

gboolean action_do_action(AtkAction* action, gint index)
{
    NodeData& data = data_of(action);
    const AccessEntry* entry = entry_of(action);
    if (entry == nullptr || index != 0) {
        return FALSE;
    }
    const auto offered = node_action(entry->node.role);
    // The role is mapped to its action, and the source routes it by key to the widget or its part.
    return offered && data.source->perform(data.key, offered->first);
}

const gchar* action_get_name(AtkAction* action, gint index)
{
    const AccessEntry* entry = entry_of(action);
    if (entry == nullptr || index != 0) {
        return nullptr;
    }
    const auto offered = node_action(entry->node.role);
    return offered ? offered->second : nullptr;
}

// What the action does in the user's words: the control's action title ("Open Trending"),
// else its name.
const gchar* action_get_title(AtkAction* action, gint index)
{
    NodeData& data = data_of(action);
    const AccessEntry* entry = entry_of(action);
    if (entry == nullptr || index != 0 || !node_action(entry->node.role)) {
        return nullptr;
    }
    // Read from the snapshot, not live_node, so the title changes only after the next collect.
    data.action_name = entry->action_title.value_or(entry->node.name.value_or(std::string()));
    return data.action_name.c_str();
}

void action_init(AtkActionIface* iface)
{
    iface->get_n_actions = action_get_n_actions;
    iface->do_action = action_do_action;
    iface->get_name = action_get_name;
    // The same title answers both the localized name and the description.
    iface->get_localized_name = action_get_title;
    iface->get_description = action_get_title;
}

// --- AtkText (fields) ---

std::string field_text(gpointer object)
{
    const AccessEntry* entry = entry_of(object);
    return entry != nullptr ? live_node(*entry).value.value_or(std::string()) : std::string();
}

gint text_get_character_count(AtkText* text)
{
    const std::string value = field_text(text);
    // ATK counts characters, not bytes: "héllo" is 6 bytes but 5 characters.
    return static_cast<gint>(g_utf8_strlen(value.c_str(), static_cast<gssize>(value.size())));
}

gchar* text_get_text(AtkText* text, gint start, gint end)
{
    const std::string value = field_text(text);
    const auto count = static_cast<gint>(g_utf8_strlen(value.c_str(), static_cast<gssize>(value.size())));
    // A negative or too-large end means the end of the text, so end -1 over 5 characters gives 5.
    // start is then clamped into 0..end.
    if (end < 0 || end > count) {
        end = count;
    }
    start = std::clamp(start, 0, end);
    // The result is newly allocated, and the caller frees it.
    return g_utf8_substring(value.c_str(), start, end);
}

gint text_get_caret_offset(AtkText* text)
{
    // The caret is always reported at the end of the text.
    return text_get_character_count(text);
}

gunichar text_get_character_at_offset(AtkText* text, gint offset)
{
    const std::string value = field_text(text);
    const auto count = static_cast<gint>(g_utf8_strlen(value.c_str(), static_cast<gssize>(value.size())));
    if (offset < 0 || offset >= count) {
        // An out-of-range offset returns 0 instead of reading past the string.
        return 0;
    }
    return g_utf8_get_char(g_utf8_offset_to_pointer(value.c_str(), offset));
}

void text_init(AtkTextIface* iface)
{
    iface->get_text = text_get_text;
    iface->get_character_count = text_get_character_count;
    iface->get_caret_offset = text_get_caret_offset;
    iface->get_character_at_offset = text_get_character_at_offset;
}

} // namespace

} // namespace orvo_ui::access

extern "C" {

// Every instance gets its own NodeData, which the constructor functions below fill in.
static void orvo_accessible_init(OrvoAccessible* self)
{
    self->data = new orvo_ui::access::NodeData();
}

// Every node implements Component and Action; the action count tells a reader whether a node
// really acts.
G_DEFINE_TYPE_WITH_CODE(OrvoAccessible, orvo_accessible, ATK_TYPE_OBJECT,
    G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, orvo_ui::access::component_init)
        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, orvo_ui::access::action_init))

static void orvo_accessible_finalize(GObject* object)
{
    delete reinterpret_cast<OrvoAccessible*>(object)->data;
    // Chains to the parent type's finalize after freeing NodeData.
    G_OBJECT_CLASS(orvo_accessible_parent_class)->finalize(object);
}

static void orvo_accessible_class_init(OrvoAccessibleClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = orvo_accessible_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = orvo_ui::access::node_get_name;
    atk->get_description = orvo_ui::access::node_get_description;
    atk->get_role = orvo_ui::access::node_get_role;
    atk->get_parent = orvo_ui::access::node_get_parent;
    atk->get_n_children = orvo_ui::access::node_get_n_children;
    atk->ref_child = orvo_ui::access::node_ref_child;
    atk->get_index_in_parent = orvo_ui::access::node_get_index_in_parent;
    atk->ref_state_set = orvo_ui::access::node_ref_state_set;
    atk->get_attributes = orvo_ui::access::node_get_attributes;
}

static void orvo_text_accessible_init(OrvoTextAccessible*)
{ }

// Subtype that adds AtkText, chosen by new_node_object for text and search inputs.
G_DEFINE_TYPE_WITH_CODE(OrvoTextAccessible, orvo_text_accessible, orvo_accessible_get_type(),
    G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, orvo_ui::access::text_init))

static void orvo_text_accessible_class_init(OrvoTextAccessibleClass*)
{ }

} // extern "C"

namespace orvo_ui::access {

AtkObject* new_application_object(NodeSource& source)
{
    // Returns with the one reference g_object_new gives, which the caller owns.
    auto* object = static_cast<OrvoAccessible*>(g_object_new(orvo_accessible_get_type(), nullptr));
    object->data->source = &source;
    object->data->application = true;
    return ATK_OBJECT(object);
}

AtkObject* new_node_object(NodeSource& source, std::string key, widget::Role role)
{
    // Text and search inputs get the subtype so readers can read their value through AtkText.
    const bool text = role == widget::Role::TextInput || role == widget::Role::SearchInput;
    const GType type = text ? orvo_text_accessible_get_type() : orvo_accessible_get_type();
    auto* object = static_cast<OrvoAccessible*>(g_object_new(type, nullptr));
    object->data->source = &source;
    object->data->key = std::move(key);
    object->data->role = role;
    return ATK_OBJECT(object);
}

const std::string& node_key(AtkObject* object)
{
    return data_of(object).key;
}

void detach_node(AtkObject* object)
{
    // Only the link to the source is cut; the object and its key stay until its last reference
    // drops.
    data_of(object).source = nullptr;
}

AtkRole atk_role(widget::Role role, bool status_line)
{
    // The status line is a status bar whatever its node's role; collect gives it Label.
    if (status_line) {
        return ATK_ROLE_STATUSBAR;
    }
    switch (role) {
    case widget::Role::Window:
        return ATK_ROLE_FRAME;
    case widget::Role::ScrollView:
        return ATK_ROLE_SCROLL_PANE;
    case widget::Role::Label:
        return ATK_ROLE_LABEL;
    case widget::Role::TextInput:
    case widget::Role::SearchInput:
        return ATK_ROLE_ENTRY;
    case widget::Role::Switch:
        return ATK_ROLE_TOGGLE_BUTTON;
    case widget::Role::Navigation:
        return ATK_ROLE_LANDMARK;
    case widget::Role::Button:
        return ATK_ROLE_PUSH_BUTTON;
    case widget::Role::Image:
        return ATK_ROLE_IMAGE;
    case widget::Role::Unknown:
        break;
    }
    // Unknown, and any value without a case, maps to ATK_ROLE_UNKNOWN.
    return ATK_ROLE_UNKNOWN;
}

} // namespace orvo_ui::access
