#pragma once
// The windows as assistive technology (a screen reader) sees them: a tree of
// the windows and their controls with roles, names, states and places, the
// actions of buttons and check boxes, the folder field's text and the
// progress bar's value, served over the desktop's accessibility bus.
//
// Nothing of it runs unless an accessibility bus is up when the program
// starts: a background look for the bus is the whole cost otherwise, and every
// hook below is a flag test. The bridge to the bus is loaded at run time, so a
// desktop without it runs the windows just the same.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace toolkit {

class Control;
class PaintManager;
class Window;

namespace a11y {

// Starts looking for the accessibility bus (in the background, bounded);
// `wake` makes the window thread's wait return once it is found. Call once on
// the window thread with a real display.
void Start(std::function<void()> wake);
// Stops serving the bus; any look still under way is forgotten.
void Stop();
bool Active();

// Window thread, around the backend's wait for input: the bus's descriptors
// are added to the ones waited on (and the timeout shortened to its timers),
// and whatever arrived is then served. Cheap no-ops while inactive.
void PreparePoll(std::vector<pollfd>& fds, int& timeoutMs);
void DispatchPoll(const std::vector<pollfd>& fds, size_t first);

// Hooks, window thread.
void WindowShown(Window& window, bool shown);
void WindowGone(Window& window);
void WindowEnabled(Window& window);
// The shown controls may have changed: laid out again, or a tab turned.
void TreeChanged(PaintManager& manager);
void FocusMoved(PaintManager& manager, Control* from, Control* to);
void ControlGone(Control& control);
void NameChanged(Control& control);
void CheckChanged(Control& control);
void EnabledChanged(Control& control);
void ValueChanged(Control& control);
void TextChanged(Control& control);
// Carries out an action a client asked for (wm::AccessibleAction).
void RunAction(uintptr_t id);

}  // namespace a11y
}  // namespace toolkit
