// The accessible tree over ATK and the ATK bridge, which speaks AT-SPI on the
// accessibility bus. Both libraries are loaded only once the bus is found, so
// a desktop without them, or without the bus, costs the windows nothing.
//
// Everything here runs on the window thread: the bridge's connection is
// served from the window's own wait (PreparePoll/DispatchPoll), and every
// request from the bus only reads the controls or queues a message. Actions in
// particular are posted to the window and carried out after the reply has
// gone, so a click that opens a modal box never holds a client's call open.
#include "toolkit/accessibility.h"

#include <atk/atk.h>
#include <dbus/dbus.h>
#include <dlfcn.h>
#include <glib-object.h>
#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/CodePage.h"
#include "toolkit/button.h"
#include "toolkit/container.h"
#include "toolkit/edit.h"
#include "toolkit/message_loop.h"
#include "toolkit/option.h"
#include "toolkit/paint_manager.h"
#include "toolkit/progress.h"
#include "toolkit/window.h"

namespace toolkit::a11y {
namespace {

// Each question to the session bus while looking for the accessibility bus.
constexpr int kProbeCallMs = 500;

// The progress bar is announced when it has moved this share of its range.
constexpr int kValueStepPercent = 5;

// ---------------------------------------------------------------------------
// Looking for the bus, off the window thread.

struct Probe {
    // Guards stopped, found, address and wake, which both the probe thread and the window thread
    // touch.
    std::mutex mutex;
    bool stopped = false;
    bool found = false;
    std::string address;
    // Called once an address is known, so the window thread wakes and takes it in TakeProbe.
    std::function<void()> wake;
    // Window thread only: the session bus to ask, once the first frame is up.
    std::string session;
    // Set when the probe thread has been started, so a probe starts at most one thread.
    bool launched = false;
};

// Set from Start until the address is taken or Stop runs. The probe thread holds its own
// reference, so resetting this never frees the object under that thread.
std::shared_ptr<Probe> g_probe;

// Sends one call with at most one string argument and waits at most kProbeCallMs for the reply.
// Any error or timeout gives null; the caller unrefs any reply it gets.
DBusMessage* CallBounded(DBusConnection* bus, const char* dest, const char* path, const char* iface,
                         const char* method, const char* arg) {
    DBusMessage* call = dbus_message_new_method_call(dest, path, iface, method);
    if (!call) return nullptr;
    if (arg) dbus_message_append_args(call, DBUS_TYPE_STRING, &arg, DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, kProbeCallMs, &error);
    dbus_error_free(&error);
    dbus_message_unref(call);
    return reply;
}

// The accessibility bus's address when its launcher already runs; nothing
// otherwise. The launcher is not started for us: with none running, no
// assistive technology can be listening.
std::string FindBusAddress(const std::string& sessionAddress) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection is not shared with other libdbus users in the process, so closing it
    // below touches nobody else. It is not registered on the bus, hence the Hello below.
    DBusConnection* bus = dbus_connection_open_private(sessionAddress.c_str(), &error);
    dbus_error_free(&error);
    if (!bus) return {};
    // Without this, libdbus would end the process if the session bus dropped the connection.
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    std::string address;
    // The bus's greeting, bounded like every other call (libdbus's own waits
    // for it without limit).
    if (DBusMessage* hello =
            CallBounded(bus, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello", nullptr)) {
        const char* name = nullptr;
        // Recording the name the bus gave marks the connection as registered for libdbus.
        if (dbus_message_get_args(hello, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
            dbus_bus_set_unique_name(bus, name);
        dbus_message_unref(hello);
        dbus_bool_t owned = FALSE;
        if (DBusMessage* has = CallBounded(bus, DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                           "NameHasOwner", "org.a11y.Bus")) {
            dbus_message_get_args(has, nullptr, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID);
            dbus_message_unref(has);
        }
        if (owned)
            if (DBusMessage* got = CallBounded(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                               "GetAddress", nullptr)) {
                const char* text = nullptr;
                // A reply without a string leaves the address empty, which callers read as no bus.
                if (dbus_message_get_args(got, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID) && text)
                    address = text;
                dbus_message_unref(got);
            }
    }
    // A private connection has to be closed before its last reference goes.
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return address;
}

// Runs on a detached thread with its own copies of the probe and the address. An empty result ends
// it silently: found stays false, so this probe never activates anything. A result is published,
// and wake called, under the mutex and only while Stop has not run, so Stop cannot clear wake in
// the middle of the call.
void RunProbe(std::shared_ptr<Probe> probe, std::string sessionAddress) {
    std::string address = sessionAddress.empty() ? std::string() : FindBusAddress(sessionAddress);
    if (address.empty()) return;
    std::lock_guard lock(probe->mutex);
    if (probe->stopped) return;
    probe->found = true;
    probe->address = std::move(address);
    if (probe->wake) probe->wake();
}

// ---------------------------------------------------------------------------
// The libraries, loaded at run time.

struct Atk {
    // Entry points resolved by name from the two libraries; LoadAtk fills them and fails if any is
    // missing.
    GType (*objectType)();
    GType (*componentType)();
    GType (*actionType)();
    GType (*valueType)();
    GType (*textType)();
    GType (*editableTextType)();
    GType (*windowType)();
    GType (*utilType)();
    AtkStateSet* (*stateSetNew)();
    gboolean (*stateSetAdd)(AtkStateSet*, AtkStateType);
    void (*notifyStateChange)(AtkObject*, AtkState, gboolean);
    int (*bridgeInit)(int*, char***);
    void (*bridgeCleanup)();
};

// Casts the symbol to the pointer type it is stored in; false when the library lacks the symbol.
template <typename T>
bool Resolve(void* library, const char* name, T& out) {
    out = reinterpret_cast<T>(dlsym(library, name));
    return out != nullptr;
}

// Both libraries are opened with local symbols, reached only through these pointers, and their
// handles are not closed here, so the pointers stay usable.
bool LoadAtk(Atk& atk) {
    // The bridge brings ATK in with it.
    void* bridge = dlopen("libatk-bridge-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!bridge) return false;
    void* lib = dlopen("libatk-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    // The chain stops at the first missing symbol.
    return Resolve(lib, "atk_object_get_type", atk.objectType) &&
           Resolve(lib, "atk_component_get_type", atk.componentType) &&
           Resolve(lib, "atk_action_get_type", atk.actionType) &&
           Resolve(lib, "atk_value_get_type", atk.valueType) &&
           Resolve(lib, "atk_text_get_type", atk.textType) &&
           Resolve(lib, "atk_editable_text_get_type", atk.editableTextType) &&
           Resolve(lib, "atk_window_get_type", atk.windowType) &&
           Resolve(lib, "atk_util_get_type", atk.utilType) &&
           Resolve(lib, "atk_state_set_new", atk.stateSetNew) &&
           Resolve(lib, "atk_state_set_add_state", atk.stateSetAdd) &&
           Resolve(lib, "atk_object_notify_state_change", atk.notifyStateChange) &&
           Resolve(bridge, "atk_bridge_adaptor_init", atk.bridgeInit) &&
           Resolve(bridge, "atk_bridge_adaptor_cleanup", atk.bridgeCleanup);
}

// ---------------------------------------------------------------------------
// The tree.

enum class Kind { Application, Window, Page, Control };

// One accessible object. The GObject carries only its id; what it stands for
// lives here, so an object a client still holds after its control went away
// finds nothing and answers as defunct.
struct Node {
    Kind kind = Kind::Control;
    // Holds the one reference NewNode created; DropNode releases it.
    AtkObject* object = nullptr;
    // Id of the parent node; 0 for the application root, since ids start at 1 and none is 0.
    uint64_t parent = 0;
    WindowHandle window = 0;
    Control* control = nullptr;  // the control, or the page's container
    // Child ids in reading order; a child's position here is its index in the parent.
    std::vector<uint64_t> children;
    std::string name;  // last name handed out (ATK keeps the pointer)
    // Progress value last announced to clients, the base ValueChanged measures steps from.
    int announcedValue = 0;
};

// The GObject instance. AtkObject comes first, so a pointer to either is a pointer to both, and id
// is the key into g.nodes.
struct LexivarAccessible {
    AtkObject parent;
    uint64_t id;
};

struct State {
    bool active = false;
    Atk atk{};
    GMainContext* context = nullptr;
    // A std::map, so a Node pointer stays valid until that node itself is erased.
    std::map<uint64_t, Node> nodes;
    // Which node stands for a control. A window's root control is taken out of it, since the
    // window's own node stands for that control.
    std::unordered_map<const Control*, uint64_t> byControl;
    std::map<WindowHandle, uint64_t> byWindow;
    uint64_t root = 0;
    uint64_t nextId = 1;
    // Text a client set for a field, applied with the posted action.
    std::map<uint64_t, std::wstring> pendingText;
    // The GLib context's descriptors, priority and prepared flag carry one loop iteration from
    // PreparePoll to DispatchPoll.
    std::vector<GPollFD> polled;
    gint maxPriority = 0;
    bool prepared = false;
    // The bridge's event listeners: emission hooks on ATK's signals.
    std::map<guint, std::pair<guint, gulong>> listeners;
    // Listener ids handed to the bridge start at 1, so 0 can report failure.
    guint nextListener = 1;
    std::string toolkitName = "lexivar-toolkit";
} g;

// Filled by RegisterTypes and indexed by TypeIndex.
GType g_types[5];  // control, action, value, text, window
enum TypeIndex { kPlain, kActionable, kValued, kTextual, kWindowed };

MessageLoop& Loop() { return MessageLoop::Instance(); }

Node* Find(uint64_t id) {
    auto it = g.nodes.find(id);
    return it == g.nodes.end() ? nullptr : &it->second;
}

// A dropped node's id finds nothing, so a stale object yields null here.
Node* NodeOf(gpointer object) { return Find(reinterpret_cast<LexivarAccessible*>(object)->id); }

Window* WindowOf(const Node& node) { return Loop().Find(node.window); }

// Carriage returns are removed and line feeds become spaces, so a two-line label ending its first
// line with CR LF reads as "a b".
std::string Utf8(const std::wstring& text) {
    std::wstring clean;
    clean.reserve(text.size());
    for (wchar_t ch : text)
        if (ch != L'\r') clean.push_back(ch == L'\n' ? L' ' : ch);
    return Platform::WideToUtf8(clean);
}

bool IsButton(Control* c) { return c->GetInterface(L"Button") != nullptr; }
bool IsCheck(Control* c) { return c->GetInterface(L"Option") != nullptr; }

// Controls a reader shows: whatever takes input, and labels with text.
bool Exposed(Control* c) {
    if (IsButton(c) || c->GetInterface(L"Edit") || c->GetInterface(L"Progress")) return true;
    return c->GetInterface(L"Label") && !c->GetText().empty();
}

// The check box test comes before the button test, so a control that answers to both is announced
// as a check box.
AtkRole RoleOf(Control* c) {
    if (IsCheck(c)) return ATK_ROLE_CHECK_BOX;
    if (IsButton(c)) return ATK_ROLE_PUSH_BUTTON;
    if (c->GetInterface(L"Edit")) return ATK_ROLE_ENTRY;
    if (c->GetInterface(L"Progress")) return ATK_ROLE_PROGRESS_BAR;
    return ATK_ROLE_LABEL;
}

// Picks the GObject type, and so the interfaces a client may use: buttons get AtkAction, edits
// AtkText and AtkEditableText, progress bars AtkValue.
TypeIndex TypeOf(Control* c) {
    if (IsButton(c)) return kActionable;
    if (c->GetInterface(L"Edit")) return kTextual;
    if (c->GetInterface(L"Progress")) return kValued;
    return kPlain;
}

// The shown children of a container, in reading order.
std::vector<Control*> ShownChildren(Control* c) {
    std::vector<Control*> out;
    auto* box = static_cast<Container*>(c->GetInterface(L"Container"));
    if (!box) return out;
    auto* tab = static_cast<TabLayout*>(c->GetInterface(L"TabLayout"));
    // In a tab layout only the child at the current selection counts; hidden children never do.
    for (size_t i = 0; i < box->GetCount(); ++i) {
        Control* child = box->GetItemAt(i);
        if (!child->IsVisible()) continue;
        if (tab && static_cast<int>(i) != tab->GetCurSel()) continue;
        out.push_back(child);
    }
    return out;
}

void Collect(Control* c, std::vector<Control*>& out, bool pages);

// Counts without pages, so exposed controls nested in inner tabs are all counted.
size_t CountExposed(Control* c) {
    std::vector<Control*> found;
    Collect(c, found, false);
    return found.size();
}

// What a reader sees below a control: exposed controls, layouts see-through.
// A tab's page that holds several controls is a page of its own; a tab whose
// page has a single control (the title bar's back button) just shows it.
void Collect(Control* c, std::vector<Control*>& out, bool pages) {
    const bool tab = c->GetInterface(L"TabLayout") != nullptr;
    // Example: a shown tab page holding a heading and two buttons counts 3 and becomes a page
    // node; a page holding only a back button counts 1, and the button is collected directly.
    for (Control* child : ShownChildren(c)) {
        if (Exposed(child))
            out.push_back(child);
        else if (pages && tab && CountExposed(child) > 1)
            out.push_back(child);
        else
            Collect(child, out, pages);
    }
}

// A direct child of a tab layout that is not itself an exposed control.
bool IsPage(Control* c) {
    return c->GetParent() && c->GetParent()->GetInterface(L"TabLayout") && !Exposed(c);
}

// Creates the GObject with one reference, held by the node, and writes role and layer straight
// into the AtkObject's fields. The parent's children list is not touched; callers place the id
// there. A progress bar starts with its current value as the announced one, so creating it
// announces nothing.
uint64_t NewNode(Kind kind, uint64_t parent, WindowHandle window, Control* control, TypeIndex type,
                 AtkRole role) {
    const uint64_t id = g.nextId++;
    auto* object = static_cast<LexivarAccessible*>(g_object_new(g_types[type], nullptr));
    object->id = id;
    AtkObject* atk = &object->parent;
    atk->role = role;
    atk->layer = kind == Kind::Window ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
    Node node;
    node.kind = kind;
    node.object = atk;
    node.parent = parent;
    node.window = window;
    node.control = control;
    if (auto* progress = control ? static_cast<Progress*>(control->GetInterface(L"Progress")) : nullptr)
        node.announcedValue = progress->GetValue();
    g.nodes.emplace(id, std::move(node));
    // A later node for the same control replaces this mapping.
    if (control) g.byControl[control] = id;
    if (Node* p = Find(parent)) atk->accessible_parent = p->object;
    return id;
}

// Forgets a node and everything below it; a client that still holds one of
// them hears that it is defunct.
void DropNode(uint64_t id) {
    // Children go first, from a copy of the list, so each is released before its parent.
    Node* node = Find(id);
    if (!node) return;
    std::vector<uint64_t> children = node->children;
    for (uint64_t child : children) DropNode(child);
    node = Find(id);
    AtkObject* object = node->object;
    if (node->control) {
        auto it = g.byControl.find(node->control);
        // The mapping is removed only while it still names this node; a newer node for the same
        // control keeps it.
        if (it != g.byControl.end() && it->second == id) g.byControl.erase(it);
    }
    g.pendingText.erase(id);
    // Removing the id from the parent's children list is left to the callers.
    g.nodes.erase(id);
    // Clients hear that the object is defunct before the node's reference is dropped; one still
    // holding it then gets only DEFUNCT from RefStateSet.
    g.atk.notifyStateChange(object, ATK_STATE_DEFUNCT, TRUE);
    object->accessible_parent = nullptr;
    g_object_unref(object);
}

// Reuses a control's node only under the same parent. Under another parent the old node and its
// subtree are dropped and a new one made, so one object never appears under two parents.
uint64_t NodeFor(Control* c, uint64_t parent, WindowHandle window) {
    auto it = g.byControl.find(c);
    if (it != g.byControl.end()) {
        Node* node = Find(it->second);
        if (node && node->parent == parent) return it->second;
        if (node) {
            // Moved under another parent (a page shown again): a fresh object.
            Node* oldParent = Find(node->parent);
            if (oldParent) std::erase(oldParent->children, it->second);
            DropNode(it->second);
        }
    }
    // A non-exposed child of a tab layout becomes a page; anything else becomes a control with the
    // type and role its interfaces give.
    if (IsPage(c) && !Exposed(c)) return NewNode(Kind::Page, parent, window, c, kPlain, ATK_ROLE_PAGE);
    return NewNode(Kind::Control, parent, window, c, TypeOf(c), RoleOf(c));
}

// Brings a node's children in line with what is shown, telling clients what
// came and went.
void Refresh(uint64_t id) {
    Node* node = Find(id);
    if (!node || !node->control) return;
    std::vector<Control*> shown;
    Collect(node->control, shown, true);
    std::vector<uint64_t> now;
    for (Control* c : shown) now.push_back(NodeFor(c, id, node->window));
    node = Find(id);
    std::vector<uint64_t> before = node->children;
    AtkObject* object = node->object;
    // Removals run from the end, so i stays the child's position when its signal goes. Example:
    // before [4,5,6] and now [4,6,7] removes 5 at index 1, then adds 7 at index 2.
    for (size_t i = before.size(); i-- > 0;)
        if (std::find(now.begin(), now.end(), before[i]) == now.end()) {
            Node* gone = Find(before[i]);
            AtkObject* child = gone ? gone->object : nullptr;
            node = Find(id);
            node->children.erase(node->children.begin() + static_cast<ptrdiff_t>(i));
            if (child) {
                // The extra reference keeps the object alive through the signal and through
                // DropNode's release.
                g_object_ref(child);
                g_signal_emit_by_name(object, "children-changed::remove", static_cast<guint>(i), child);
                DropNode(before[i]);
                g_object_unref(child);
            }
        }
    // now replaces the list wholesale, so the order follows the controls' reading order.
    Find(id)->children = now;
    for (size_t i = 0; i < now.size(); ++i) {
        if (std::find(before.begin(), before.end(), now[i]) == before.end())
            if (Node* added = Find(now[i])) {
                g_signal_emit_by_name(object, "children-changed::add", static_cast<guint>(i), added->object);
                // The keyboard may have moved there before the control was
                // in the tree (a page's default button).
                if (added->control && added->kind == Kind::Control && added->control->IsFocused())
                    g.atk.notifyStateChange(added->object, ATK_STATE_FOCUSED, TRUE);
            }
    }
    // Pages are refreshed after their parent, depth first.
    for (uint64_t child : now)
        if (Node* n = Find(child); n && n->kind == Kind::Page) Refresh(child);
}

bool WindowShownOnScreen(const Node& node) {
    Window* w = WindowOf(node);
    return w && w->GetNative() && w->GetNative()->IsShown();
}

// The application node counts as shown. A window needs its native window on screen, and a control
// needs IsControlShown as well.
bool ControlShown(const Node& node) {
    if (!node.control) return node.kind == Kind::Application || WindowShownOnScreen(node);
    return IsControlShown(node.control) && WindowShownOnScreen(node);
}

// Control positions are in window units, scaled by the backend's factor and offset by the native
// frame. Example: scale 2, frame.left 100 and pos.left 10 give a screen left of 120.
Rect ScreenRect(const Node& node) {
    Window* w = WindowOf(node);
    if (!w || !w->GetNative()) return {};
    const Rect frame = w->GetNative()->GetRect();
    if (node.kind == Kind::Window) return frame;
    if (!node.control) return {};
    const int scale = Loop().HasBackend() ? Loop().GetBackend().Scale() : 1;
    const Rect& pos = node.control->GetPos();
    return {frame.left + pos.left * scale, frame.top + pos.top * scale, frame.left + pos.right * scale,
            frame.top + pos.bottom * scale};
}

// ---------------------------------------------------------------------------
// AtkObject.

const gchar* GetName(AtkObject* object) {
    Node* node = NodeOf(object);
    if (!node) return "";
    std::wstring name;
    if (node->kind == Kind::Application) {
        if (!g.byWindow.empty())
            if (Window* w = Loop().Find(g.byWindow.begin()->first)) name = w->GetTitle();
    } else if (node->kind == Kind::Window) {
        if (Window* w = WindowOf(*node)) name = w->GetTitle();
    } else if (node->kind == Kind::Page) {
        // A page is named by its heading: its first text.
        for (uint64_t child : node->children)
            if (Node* c = Find(child);
                c && c->control && !IsButton(c->control) && !c->control->GetText().empty()) {
                name = c->control->GetText();
                break;
            }
    } else if (node->control) {
        // An edit's or progress bar's text is its value, not a name, so only other controls fall
        // back to it.
        name = node->control->GetAccessibleName();
        if (name.empty() && !node->control->GetInterface(L"Edit") &&
            !node->control->GetInterface(L"Progress"))
            name = node->control->GetText();
    }
    // Kept in the node, so the returned pointer stays valid until the next call for this node or
    // until the node is dropped.
    node->name = Utf8(name);
    return node->name.c_str();
}

gint GetChildCount(AtkObject* object) {
    Node* node = NodeOf(object);
    return node ? static_cast<gint>(node->children.size()) : 0;
}

// Returns a new reference for the caller to release, or null for an index outside 0 to count-1.
AtkObject* RefChild(AtkObject* object, gint i) {
    Node* node = NodeOf(object);
    if (!node || i < 0 || static_cast<size_t>(i) >= node->children.size()) return nullptr;
    Node* child = Find(node->children[static_cast<size_t>(i)]);
    return child ? static_cast<AtkObject*>(g_object_ref(child->object)) : nullptr;
}

// -1 for the root, which has no parent node, or for an object its parent no longer lists.
gint GetIndexInParent(AtkObject* object) {
    Node* node = NodeOf(object);
    Node* parent = node ? Find(node->parent) : nullptr;
    if (!parent) return -1;
    auto it = std::find(parent->children.begin(), parent->children.end(),
                        reinterpret_cast<LexivarAccessible*>(object)->id);
    return it == parent->children.end() ? -1 : static_cast<gint>(it - parent->children.begin());
}

// A fresh set on each call. A dropped node reports only DEFUNCT, and the application reports no
// state at all.
AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = g.atk.stateSetNew();
    Node* node = NodeOf(object);
    if (!node) {
        g.atk.stateSetAdd(set, ATK_STATE_DEFUNCT);
        return set;
    }
    Window* w = WindowOf(*node);
    const bool shown = ControlShown(*node);
    if (node->kind == Kind::Application) return set;
    if (shown) {
        g.atk.stateSetAdd(set, ATK_STATE_VISIBLE);
        g.atk.stateSetAdd(set, ATK_STATE_SHOWING);
    }
    // A disabled window, as under a modal dialog, makes every control in it read as disabled too.
    const bool windowEnabled = w && w->IsEnabled();
    if (node->kind == Kind::Window) {
        if (windowEnabled) {
            g.atk.stateSetAdd(set, ATK_STATE_ENABLED);
            g.atk.stateSetAdd(set, ATK_STATE_SENSITIVE);
            if (shown) g.atk.stateSetAdd(set, ATK_STATE_ACTIVE);
        }
        // A window with a parent handle is a dialog and is reported modal.
        if (w && w->GetParentHandle() != 0) g.atk.stateSetAdd(set, ATK_STATE_MODAL);
        return set;
    }
    Control* c = node->control;
    if (!c) return set;
    if (windowEnabled && c->IsEnabled()) {
        g.atk.stateSetAdd(set, ATK_STATE_ENABLED);
        g.atk.stateSetAdd(set, ATK_STATE_SENSITIVE);
    }
    // Pages stop after the enabled states; focus, check and edit states belong to controls.
    if (node->kind == Kind::Page) return set;
    if (c->IsFocusable()) g.atk.stateSetAdd(set, ATK_STATE_FOCUSABLE);
    if (c->IsFocused()) g.atk.stateSetAdd(set, ATK_STATE_FOCUSED);
    if (auto* option = static_cast<Option*>(c->GetInterface(L"Option"))) {
        g.atk.stateSetAdd(set, ATK_STATE_CHECKABLE);
        if (option->IsSelected()) g.atk.stateSetAdd(set, ATK_STATE_CHECKED);
    }
    if (auto* edit = static_cast<Edit*>(c->GetInterface(L"Edit"))) {
        g.atk.stateSetAdd(set, ATK_STATE_SINGLE_LINE);
        if (!edit->IsReadOnly()) g.atk.stateSetAdd(set, ATK_STATE_EDITABLE);
    }
    if (auto* button = static_cast<Button*>(c->GetInterface(L"Button")); button && button->IsDefault())
        g.atk.stateSetAdd(set, ATK_STATE_DEFAULT);
    return set;
}

// ---------------------------------------------------------------------------
// AtkComponent.

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    // Non-screen coordinates are relative to the enclosing window node. Example: frame
    // (100,50)-(500,450) and control (120,70)-(220,100) give x 20, y 20, width 100, height 30; the
    // window itself gets 0,0. A dropped node reports zeros.
    Node* node = NodeOf(component);
    Rect rc = node ? ScreenRect(*node) : Rect{};
    if (node && type != ATK_XY_SCREEN) {
        // Window and parent coordinates are both the window's here: the
        // controls lie flat in it.
        Node* window = node;
        while (window && window->kind != Kind::Window) window = Find(window->parent);
        if (window && window != node) {
            const Rect frame = ScreenRect(*window);
            rc = {rc.left - frame.left, rc.top - frame.top, rc.right - frame.left, rc.bottom - frame.top};
        } else if (window) {
            rc = {0, 0, rc.Width(), rc.Height()};
        }
    }
    if (x) *x = rc.left;
    if (y) *y = rc.top;
    if (width) *width = rc.Width();
    if (height) *height = rc.Height();
}

// Reports whether focus actually arrived, which SetFocus alone does not tell.
gboolean GrabFocus(AtkComponent* component) {
    Node* node = NodeOf(component);
    if (!node || !node->control || !node->control->IsFocusable()) return FALSE;
    node->control->SetFocus();
    return node->control->IsFocused();
}

// Installed on all five types, so every object has extents.
void InitComponent(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = GetExtents;
    c->grab_focus = GrabFocus;
}

// ---------------------------------------------------------------------------
// AtkAction: posted, carried out by RunAction.

gboolean DoAction(AtkAction* action, gint i) {
    Node* node = NodeOf(action);
    if (!node || i != 0 || !node->control || !node->control->IsEnabled()) return FALSE;
    return Loop().Post(node->window, wm::AccessibleAction, reinterpret_cast<LexivarAccessible*>(action)->id,
                       0)
               ? TRUE
               : FALSE;
}

// Any live node claims one action, though DoAction refuses nodes without a control.
gint GetActionCount(AtkAction* action) { return NodeOf(action) ? 1 : 0; }

const gchar* GetActionName(AtkAction* action, gint i) {
    Node* node = NodeOf(action);
    if (!node || i != 0 || !node->control) return nullptr;
    // Options toggle; everything else clicks.
    return IsCheck(node->control) ? "toggle" : "click";
}

void InitAction(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->do_action = DoAction;
    a->get_n_actions = GetActionCount;
    a->get_name = GetActionName;
}

// ---------------------------------------------------------------------------
// AtkValue.

Progress* ProgressOf(gpointer object) {
    Node* node = NodeOf(object);
    return node && node->control ? static_cast<Progress*>(node->control->GetInterface(L"Progress")) : nullptr;
}

// g_value_init needs a zeroed GValue, so the caller's storage is cleared first.
void SetDouble(GValue* value, double d) {
    memset(value, 0, sizeof *value);
    g_value_init(value, G_TYPE_DOUBLE);
    g_value_set_double(value, d);
}

void CurrentValue(AtkValue* object, GValue* value) {
    Progress* p = ProgressOf(object);
    SetDouble(value, p ? p->GetValue() : 0);
}
void MaximumValue(AtkValue* object, GValue* value) {
    Progress* p = ProgressOf(object);
    SetDouble(value, p ? p->GetMaxValue() : 0);
}
void MinimumValue(AtkValue* object, GValue* value) {
    Progress* p = ProgressOf(object);
    SetDouble(value, p ? p->GetMinValue() : 0);
}
void ValueAndText(AtkValue* object, gdouble* value, gchar** text) {
    Progress* p = ProgressOf(object);
    if (value) *value = p ? p->GetValue() : 0;
    // No text form of the value is offered.
    if (text) *text = nullptr;
}

void InitValue(gpointer iface, gpointer) {
    auto* v = static_cast<AtkValueIface*>(iface);
    v->get_current_value = CurrentValue;
    v->get_maximum_value = MaximumValue;
    v->get_minimum_value = MinimumValue;
    v->get_value_and_text = ValueAndText;
}

// ---------------------------------------------------------------------------
// AtkText and AtkEditableText: the folder field.

Edit* EditOf(gpointer object) {
    Node* node = NodeOf(object);
    return node && node->control ? static_cast<Edit*>(node->control->GetInterface(L"Edit")) : nullptr;
}

// Offsets count wchar_t units. An end below 0 or past the text means the text's end, and start is
// clamped into 0 to end: for "abc", start 5 and end -1 give an empty string. The caller frees the
// copy with g_free.
gchar* Slice(const std::wstring& text, gint start, gint end) {
    const auto size = static_cast<gint>(text.size());
    if (end < 0 || end > size) end = size;
    start = std::clamp(start, 0, end);
    return g_strdup(
        Platform::WideToUtf8(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))
            .c_str());
}

gchar* GetText(AtkText* object, gint start, gint end) {
    Edit* e = EditOf(object);
    return Slice(e ? e->GetText() : std::wstring(), start, end);
}
gint GetCharacterCount(AtkText* object) {
    Edit* e = EditOf(object);
    return e ? static_cast<gint>(e->GetText().size()) : 0;
}
// 0 for offsets outside the text or when there is no edit.
gunichar GetCharacterAt(AtkText* object, gint offset) {
    Edit* e = EditOf(object);
    if (!e || offset < 0 || static_cast<size_t>(offset) >= e->GetText().size()) return 0;
    return static_cast<gunichar>(e->GetText()[static_cast<size_t>(offset)]);
}
gint GetCaret(AtkText* object) {
    Edit* e = EditOf(object);
    return e ? static_cast<gint>(e->GetCaret()) : 0;
}
// An empty selection counts as none.
gint GetSelectionCount(AtkText* object) {
    Edit* e = EditOf(object);
    if (!e) return 0;
    auto [start, end] = e->GetSelection();
    return start == end ? 0 : 1;
}
// The selection's bounds are written to start and end before the text is sliced.
gchar* GetSelectionText(AtkText* object, gint i, gint* start, gint* end) {
    Edit* e = EditOf(object);
    if (!e || i != 0) return nullptr;
    auto [from, to] = e->GetSelection();
    *start = static_cast<gint>(from);
    *end = static_cast<gint>(to);
    return Slice(e->GetText(), *start, *end);
}
gboolean SetSelection(AtkText* object, gint i, gint start, gint end) {
    Edit* e = EditOf(object);
    const auto size = e ? static_cast<gint>(e->GetText().size()) : 0;
    // Out-of-range or reversed bounds are refused rather than clamped; end may equal the length.
    if (!e || i != 0 || start < 0 || end < start || end > size) return FALSE;
    e->SetSelection(static_cast<size_t>(start), static_cast<size_t>(end));
    return TRUE;
}
gboolean AddSelection(AtkText* object, gint start, gint end) { return SetSelection(object, 0, start, end); }
// The caret is set as an empty selection; the offset just past the last character is allowed.
gboolean SetCaret(AtkText* object, gint offset) {
    Edit* e = EditOf(object);
    if (!e || offset < 0 || static_cast<size_t>(offset) > e->GetText().size()) return FALSE;
    e->SetSelection(static_cast<size_t>(offset), static_cast<size_t>(offset));
    return TRUE;
}

void InitText(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = GetText;
    t->get_character_count = GetCharacterCount;
    t->get_character_at_offset = GetCharacterAt;
    t->get_caret_offset = GetCaret;
    t->get_n_selections = GetSelectionCount;
    t->get_selection = GetSelectionText;
    t->set_selection = SetSelection;
    t->add_selection = AddSelection;
    t->set_caret_offset = SetCaret;
}

// Typing through the bus goes the way of a posted action, as typing would.
void SetTextContents(AtkEditableText* object, const gchar* text) {
    Node* node = NodeOf(object);
    Edit* e = EditOf(object);
    if (!node || !e || e->IsReadOnly() || !text) return;
    const uint64_t id = reinterpret_cast<LexivarAccessible*>(object)->id;
    // A later call before the action runs replaces the text, so the last one wins.
    g.pendingText[id] = Platform::Utf8ToWide(text);
    // When the post fails, the stored text is dropped, so a later action on this node does not
    // type it.
    if (!Loop().Post(node->window, wm::AccessibleAction, id, 0)) g.pendingText.erase(id);
}

void InitEditableText(gpointer iface, gpointer) {
    static_cast<AtkEditableTextIface*>(iface)->set_text_contents = SetTextContents;
}

// ---------------------------------------------------------------------------
// AtkUtil: the root, and the bridge's listeners as signal emission hooks.

AtkObject* GetRoot() {
    Node* root = Find(g.root);
    return root ? root->object : nullptr;
}
const gchar* GetToolkitName() { return g.toolkitName.c_str(); }
const gchar* GetToolkitVersion() { return "1.0"; }

// "Toolkit:Type:signal[:detail]", or "window:event" for the signals of
// AtkWindow, which the windows' objects emit.
guint AddListener(GSignalEmissionHook listener, const gchar* eventType) {
    if (!eventType) return 0;
    gchar** parts = g_strsplit(eventType, ":", 4);
    const guint count = g_strv_length(parts);
    GType type = 0;
    const char* signalName = nullptr;
    if (count >= 3) {
        type = g_type_from_name(parts[1]);
        signalName = parts[2];
    } else if (count == 2 && std::strcmp(parts[0], "window") == 0) {
        type = g.atk.windowType();
        signalName = parts[1];
    }
    guint id = 0;
    if (type != 0) {
        // Signals are looked up on a class or interface that exists.
        if (G_TYPE_IS_INTERFACE(type))
            g_type_default_interface_ref(type);
        else if (G_TYPE_IS_CLASSED(type))
            g_type_class_ref(type);
        const guint signal = g_signal_lookup(signalName, type);
        if (signal != 0) {
            // The hook's data is a copy of the event string, freed by g_free when the hook is
            // removed.
            const gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
            id = g.nextListener++;
            g.listeners[id] = {signal, hook};
        }
    }
    g_strfreev(parts);
    return id;
}

// Unknown ids are ignored.
void RemoveListener(guint id) {
    auto it = g.listeners.find(id);
    if (it == g.listeners.end()) return;
    g_signal_remove_emission_hook(it->second.first, it->second.second);
    g.listeners.erase(it);
}

// ---------------------------------------------------------------------------
// Types.

void ClassInit(gpointer klass, gpointer) {
    auto* c = static_cast<AtkObjectClass*>(klass);
    c->get_name = GetName;
    c->get_n_children = GetChildCount;
    c->ref_child = RefChild;
    c->get_index_in_parent = GetIndexInParent;
    c->ref_state_set = RefStateSet;
}

void RegisterTypes() {
    GTypeQuery query;
    // The class size is AtkObject's, so each new class struct matches its parent's; the instance
    // size is LexivarAccessible's.
    g_type_query(g.atk.objectType(), &query);
    const GInterfaceInfo component{InitComponent, nullptr, nullptr};
    const GInterfaceInfo action{InitAction, nullptr, nullptr};
    const GInterfaceInfo value{InitValue, nullptr, nullptr};
    const GInterfaceInfo text{InitText, nullptr, nullptr};
    const GInterfaceInfo editable{InitEditableText, nullptr, nullptr};
    // AtkWindow needs no methods here, only its signals.
    const GInterfaceInfo window{nullptr, nullptr, nullptr};
    const char* names[] = {"LexivarAccessible", "LexivarAccessibleAction", "LexivarAccessibleValue",
                           "LexivarAccessibleText", "LexivarAccessibleWindow"};
    for (int i = 0; i < 5; ++i) {
        // A type already registered under the name, as after an earlier Activate, is reused, since
        // GLib does not register a name twice.
        if ((g_types[i] = g_type_from_name(names[i])) != 0) continue;
        g_types[i] = g_type_register_static_simple(g.atk.objectType(), names[i], query.class_size, ClassInit,
                                                   sizeof(LexivarAccessible), nullptr, GTypeFlags{});
        g_type_add_interface_static(g_types[i], g.atk.componentType(), &component);
    }
    g_type_add_interface_static(g_types[kActionable], g.atk.actionType(), &action);
    g_type_add_interface_static(g_types[kValued], g.atk.valueType(), &value);
    g_type_add_interface_static(g_types[kTextual], g.atk.textType(), &text);
    g_type_add_interface_static(g_types[kTextual], g.atk.editableTextType(), &editable);
    g_type_add_interface_static(g_types[kWindowed], g.atk.windowType(), &window);
}

// Order matters: types must exist before NewNode, AtkUtil's methods must be in place before the
// bridge asks for the root and listeners, and active is set before shown windows are replayed,
// since WindowShown ignores calls while inactive.
bool Activate(const std::string& busAddress) {
    if (!LoadAtk(g.atk)) return false;
    RegisterTypes();
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(g.atk.utilType()));
    util->add_global_event_listener = AddListener;
    util->remove_global_event_listener = RemoveListener;
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
    g.root = NewNode(Kind::Application, 0, 0, nullptr, kPlain, ATK_ROLE_APPLICATION);
    g.active = true;
    for (WindowHandle h = 1; h <= Loop().LastHandle(); ++h)
        if (Window* w = Loop().Find(h); w && w->GetNative() && w->GetNative()->IsShown())
            WindowShown(*w, true);
    // The bridge asks the session bus for this address unless it is given;
    // it was found already, with a bound.
    setenv("AT_SPI_BUS_ADDRESS", busAddress.c_str(), 0);
    // The window thread owns the default context from here on, as prepare, check and dispatch
    // require.
    g.context = g_main_context_default();
    g_main_context_acquire(g.context);
    // When the bridge fails to start, active is cleared, and the public calls here return early.
    if (g.atk.bridgeInit(nullptr, nullptr) != 0) {
        g.active = false;
        return false;
    }
    return true;
}

// Takes a found address once: the flag is cleared under the lock, the probe dropped, and Activate
// run outside the lock. Until an address is found, g_probe stays and each wait checks again.
void TakeProbe() {
    std::string address;
    {
        std::lock_guard lock(g_probe->mutex);
        if (!g_probe->found) return;
        g_probe->found = false;
        address = g_probe->address;
    }
    g_probe.reset();
    Activate(address);
}

// Null while inactive or for a control not in the tree, such as a window's root control.
Node* ControlNode(const Control& control) {
    if (!g.active) return nullptr;
    auto it = g.byControl.find(&control);
    return it == g.byControl.end() ? nullptr : Find(it->second);
}

}  // namespace

// ---------------------------------------------------------------------------

void Start(std::function<void()> wake) {
    // A second call while probing or active does nothing; NO_AT_BRIDGE set to 1 turns the tree
    // off.
    if (g_probe || g.active) return;
    const char* noBridge = std::getenv("NO_AT_BRIDGE");
    if (noBridge && std::strcmp(noBridge, "1") == 0) return;
    const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
    const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    g_probe = std::make_shared<Probe>();
    g_probe->wake = std::move(wake);
    // A given address needs no probe: it is marked found and wake is called at once, so the next
    // PreparePoll activates.
    if (direct && *direct) {
        g_probe->found = true;
        g_probe->address = direct;
        g_probe->wake();
        return;
    }
    // Without a session bus address there is nothing to ask (and no
    // autolaunched bus is wanted).
    if (!session || !*session) {
        g_probe.reset();
        return;
    }
    // Asked once the window thread first waits, so the look takes nothing
    // from the first frame.
    g_probe->session = session;
}

// Under the lock, stopped keeps a late probe thread from publishing, and wake is cleared so that
// thread cannot call it.
void Stop() {
    if (g_probe) {
        std::lock_guard lock(g_probe->mutex);
        g_probe->stopped = true;
        g_probe->wake = nullptr;
    }
    g_probe.reset();
    if (!g.active) return;
    // The bridge goes first, then each window node; erasing from byWindow before DropNode and
    // restarting at begin keeps the loop off erased iterators.
    g.atk.bridgeCleanup();
    g.active = false;
    for (auto it = g.byWindow.begin(); it != g.byWindow.end(); it = g.byWindow.begin()) {
        const uint64_t id = it->second;
        g.byWindow.erase(it);
        DropNode(id);
    }
    // An iteration left prepared is checked before the context is released.
    if (g.prepared) {
        g_main_context_check(g.context, g.maxPriority, g.polled.data(), static_cast<gint>(g.polled.size()));
        g.prepared = false;
    }
    g_main_context_release(g.context);
}

bool Active() { return g.active; }

// Appends the bridge's descriptors to fds; the caller passes their first index to DispatchPoll.
// The probe thread starts here, at the first wait, not in Start.
void PreparePoll(std::vector<pollfd>& fds, int& timeoutMs) {
    if (g_probe && !g_probe->launched && !g_probe->session.empty()) {
        g_probe->launched = true;
        std::thread(RunProbe, g_probe, g_probe->session).detach();
    }
    if (g_probe) TakeProbe();
    if (!g.active || g.prepared) return;
    g_main_context_prepare(g.context, &g.maxPriority);
    gint timeout = -1;
    g.polled.resize(8);
    gint n;
    // query returns how many descriptors it needs, and the buffer grows until they fit: 11 needed
    // with 8 slots resizes to 11 and asks again; it then shrinks to the count.
    while ((n = g_main_context_query(g.context, g.maxPriority, &timeout, g.polled.data(),
                                     static_cast<gint>(g.polled.size()))) >
           static_cast<gint>(g.polled.size()))
        g.polled.resize(static_cast<size_t>(n));
    g.polled.resize(static_cast<size_t>(n));
    g.prepared = true;
    for (const GPollFD& p : g.polled) fds.push_back({p.fd, static_cast<short>(p.events), 0});
    // The shorter timeout wins, -1 meaning none: the caller's -1 and GLib's 250 give 250.
    if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
}

void DispatchPoll(const std::vector<pollfd>& fds, size_t first) {
    if (g_probe) TakeProbe();
    if (!g.active || !g.prepared) return;
    // Results are matched by position from first; a descriptor with no entry in fds keeps the
    // revents it had.
    for (size_t i = 0; i < g.polled.size() && first + i < fds.size(); ++i)
        g.polled[i].revents = static_cast<gushort>(fds[first + i].revents);
    // prepared is cleared before check and dispatch, which end this iteration.
    g.prepared = false;
    if (g_main_context_check(g.context, g.maxPriority, g.polled.data(), static_cast<gint>(g.polled.size())))
        g_main_context_dispatch(g.context);
}

// A window shown for the first time gets a node whose control is its paint manager's root. Refresh
// fills its children before it is announced, then create and activate are emitted and the focused
// control is announced. A window seen before only changes its showing and visible states; hiding
// an unknown window does nothing.
void WindowShown(Window& window, bool shown) {
    if (!g.active) return;
    Node* root = Find(g.root);
    auto it = g.byWindow.find(window.GetHWND());
    if (shown && it == g.byWindow.end()) {
        const bool dialog = window.GetParentHandle() != 0;
        const uint64_t id =
            NewNode(Kind::Window, g.root, window.GetHWND(), window.GetPaintManager().GetRoot(), kWindowed,
                    dialog ? ATK_ROLE_DIALOG : ATK_ROLE_FRAME);
        g.byWindow[window.GetHWND()] = id;
        // The root control is the window's own node, not a child of it.
        if (window.GetPaintManager().GetRoot()) g.byControl.erase(window.GetPaintManager().GetRoot());
        root = Find(g.root);
        root->children.push_back(id);
        Refresh(id);
        AtkObject* object = Find(id)->object;
        g_signal_emit_by_name(root->object, "children-changed::add",
                              static_cast<guint>(root->children.size() - 1), object);
        g_signal_emit_by_name(object, "create");
        g_signal_emit_by_name(object, "activate");
        if (Control* focus = window.GetPaintManager().GetFocus())
            if (Node* f = ControlNode(*focus)) g.atk.notifyStateChange(f->object, ATK_STATE_FOCUSED, TRUE);
    } else if (it != g.byWindow.end()) {
        Node* node = Find(it->second);
        g.atk.notifyStateChange(node->object, ATK_STATE_SHOWING, shown);
        g.atk.notifyStateChange(node->object, ATK_STATE_VISIBLE, shown);
    }
}

void WindowGone(Window& window) {
    if (!g.active) return;
    auto it = g.byWindow.find(window.GetHWND());
    if (it == g.byWindow.end()) return;
    const uint64_t id = it->second;
    g.byWindow.erase(it);
    Node* root = Find(g.root);
    Node* node = Find(id);
    auto pos = std::find(root->children.begin(), root->children.end(), id);
    if (pos != root->children.end()) {
        const auto index = static_cast<guint>(pos - root->children.begin());
        root->children.erase(pos);
        AtkObject* object = node->object;
        // The extra reference keeps the object alive for destroy, the remove signal and DropNode.
        g_object_ref(object);
        g_signal_emit_by_name(object, "destroy");
        g_signal_emit_by_name(root->object, "children-changed::remove", index, object);
        DropNode(id);
        g_object_unref(object);
    } else {
        DropNode(id);
    }
    // The window below it is the active one again.
    for (auto& [handle, other] : g.byWindow)
        if (Node* n = Find(other); n && handle != 0) {
            // Every enabled remaining window is told activate, not only the topmost.
            if (Window* w = Loop().Find(handle); w && w->IsEnabled())
                g_signal_emit_by_name(n->object, "activate");
        }
}

void WindowEnabled(Window& window) {
    if (!g.active) return;
    auto it = g.byWindow.find(window.GetHWND());
    if (it == g.byWindow.end()) return;
    if (Node* node = Find(it->second)) {
        g.atk.notifyStateChange(node->object, ATK_STATE_ENABLED, window.IsEnabled());
        g.atk.notifyStateChange(node->object, ATK_STATE_SENSITIVE, window.IsEnabled());
    }
}

// Only the window whose paint manager changed is refreshed; the first match ends the search.
void TreeChanged(PaintManager& manager) {
    if (!g.active) return;
    for (auto& [handle, id] : g.byWindow)
        if (Window* w = Loop().Find(handle); w && &w->GetPaintManager() == &manager) {
            Refresh(id);
            return;
        }
}

// Controls outside the tree, such as layouts that are not exposed, are ignored.
void FocusMoved(PaintManager& /*manager*/, Control* from, Control* to) {
    if (!g.active) return;
    if (from)
        if (Node* node = ControlNode(*from)) g.atk.notifyStateChange(node->object, ATK_STATE_FOCUSED, FALSE);
    if (to)
        if (Node* node = ControlNode(*to)) g.atk.notifyStateChange(node->object, ATK_STATE_FOCUSED, TRUE);
}

// The mapping and the parent's child entry go first, then the node and its subtree are dropped,
// with no children-changed signal.
void ControlGone(Control& control) {
    if (!g.active) return;
    auto it = g.byControl.find(&control);
    if (it == g.byControl.end()) return;
    const uint64_t id = it->second;
    g.byControl.erase(it);
    if (Node* node = Find(id)) {
        // Cleared so the node no longer reaches the control that is going away.
        node->control = nullptr;
        if (Node* parent = Find(node->parent)) std::erase(parent->children, id);
        DropNode(id);
    }
}

void NameChanged(Control& control) {
    // Only notifies; GetName recomputes the name when asked.
    if (Node* node = ControlNode(control)) g_object_notify(G_OBJECT(node->object), "accessible-name");
}

void CheckChanged(Control& control) {
    if (Node* node = ControlNode(control))
        if (auto* option = static_cast<Option*>(control.GetInterface(L"Option")))
            g.atk.notifyStateChange(node->object, ATK_STATE_CHECKED, option->IsSelected());
}

void EnabledChanged(Control& control) {
    if (Node* node = ControlNode(control)) {
        g.atk.notifyStateChange(node->object, ATK_STATE_ENABLED, control.IsEnabled());
        g.atk.notifyStateChange(node->object, ATK_STATE_SENSITIVE, control.IsEnabled());
    }
}

// Announces only moves of at least kValueStepPercent of the range, plus either end. Example: min
// 0, max 200, last announced 40: 47 stays quiet (700 is below 1000), 50 is announced. With max
// equal to min, the range counts as 1.
void ValueChanged(Control& control) {
    Node* node = ControlNode(control);
    auto* progress = node ? static_cast<Progress*>(control.GetInterface(L"Progress")) : nullptr;
    if (!progress) return;
    // A reader announcing every step would say nothing else.
    const int range = std::max(1, progress->GetMaxValue() - progress->GetMinValue());
    const int value = progress->GetValue();
    const bool end = value == progress->GetMaxValue() || value == progress->GetMinValue();
    if (!end && std::abs(value - node->announcedValue) * 100 < kValueStepPercent * range) return;
    node->announcedValue = value;
    g_object_notify(G_OBJECT(node->object), "accessible-value");
}

void TextChanged(Control& control) {
    if (Node* node = ControlNode(control)) g_signal_emit_by_name(node->object, "visible-data-changed");
}

// Runs when the posted message arrives, so it checks again that the node lives and that its
// control is shown and enabled.
void RunAction(uintptr_t id) {
    if (!g.active) return;
    Node* node = Find(id);
    if (!node || !node->control || !IsControlShown(node->control) || !node->control->IsEnabled()) return;
    auto text = g.pendingText.find(id);
    if (text != g.pendingText.end()) {
        std::wstring typed = std::move(text->second);
        g.pendingText.erase(text);
        if (auto* edit = static_cast<Edit*>(node->control->GetInterface(L"Edit"))) {
            // Selecting everything first makes the typed text replace the whole field, through the
            // same path as typing.
            edit->SetSelection(0, edit->GetText().size());
            edit->Type(typed);
        }
        // Pending text is consumed even when the control is not an edit, and it never also clicks.
        return;
    }
    if (auto* button = static_cast<Button*>(node->control->GetInterface(L"Button"))) button->Activate();
}

}  // namespace toolkit::a11y
