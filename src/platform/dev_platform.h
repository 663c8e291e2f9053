// The few window-system services the developer aids need: the window title and the clipboard.
#pragma once

// Sets the title of the window whose GL context is current; false when there is none.
bool platformSetWindowTitle(const char* title);

// Puts text on the system clipboard; false when the video system is down or refuses it.
bool platformSetClipboardText(const char* text);
