#pragma once
// The halves of the folder chooser; only FolderBrowser.cpp puts them together.
#include <stop_token>

#include "platform/FolderBrowser.h"

namespace Platform {

// The desktop portal's file chooser on the session bus, in folder mode; not
// shown when there is no portal, and the next chooser may ask.
ChooserAnswer AskPortal(const FolderQuestion& question, std::stop_token stop);

}  // namespace Platform
