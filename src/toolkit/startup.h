#pragma once

#include <chrono>
#include <optional>

#include "toolkit/geometry.h"

namespace toolkit {

enum class BackendKind {
    Automatic,  // a real display when one opens, otherwise off-screen
    Display,
    Headless,
};

// Chooses where windows appear; called once before the first window. False
// when a display was required and none could be opened.
bool Startup(BackendKind kind = BackendKind::Automatic);
void Shutdown();

// Width and height of the primary screen in pixels; nothing when there is no
// display. Needs no Startup: it can be asked before the first window.
std::optional<Size> PrimaryScreenSize();

// The class every window of the program carries on the desktop: its own,
// so that docks and taskbars never group it with the product it installs.
inline constexpr char kWindowResName[] = "lexivar-setup";
inline constexpr char kWindowResClass[] = "LexivarSetup";

// Brings the window of another process of this user that is in front of its
// others (a box over its main window, or a box shown on its own), with the
// given class (and title, unless it is empty, for any title), to the front,
// restoring it when minimised. Needs no Startup. Returns within `bound`
// whatever the display does; false when there is no display, no such window,
// or the display did not answer in time.
bool RaiseWindowOfOtherProcess(const char* resName, const char* resClass, const char* title,
                               std::chrono::milliseconds bound);

}  // namespace toolkit
