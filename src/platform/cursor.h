// The mouse cursor's position on the screen (the system's GetCursorPos).
#pragma once

// Screen coordinates of the cursor; (0, 0) when no pointer is known to the video system.
void platformCursorPosition(double* x, double* y);
