#pragma once
// The page tree of the test bench: twelve groups, each a set of tabs; and the
// dialogs made right after the main window. The one place that names every
// page class, so target "pagetree" links every page folder.

#include "shell/untPageTree.h"

#include <span>

const TPageTree& PageTree();

// Dialogs the program makes after its main window, in order. Each gets the
// main window.
using TStartupHook = void (*)(QWidget* mainWindow);
std::span<const TStartupHook> StartupHooks();
