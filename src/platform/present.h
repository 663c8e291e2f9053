// Shows the finished back buffer of the window.
#pragma once

struct PlatformWindow;

void presentWindow(PlatformWindow* window);
