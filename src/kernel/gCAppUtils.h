#pragma once
#include "gCPoint.h"
#include "gCRect.h"

class CWindowBase;
class gCString;

// The screens the windows are laid out on, the simple alerts, the system
// beep and the two roots relative file names resolve against. Rectangles
// are desktop coordinates, origin at the top left of the main screen, and
// come back normalised (left <= right, top <= bottom). Main thread only.

// The screen that shows the window (the main window when none is given), or
// the main screen when there is no window or it is on no screen.
void gDesktopRect(gCRect& rect, CWindowBase* window);
// The first screen that holds the point, edges included. When none does the
// rectangle keeps what the caller gave (callers clear it first and read an
// empty one as "no screen"). The last argument means nothing.
void gDesktopRectForPoint(gCRect& rect, gCPoint point, long);
// The rectangle that encloses every screen; the main screen when the list is
// empty.
void gVirtualDesktopRect(gCRect& rect);
// gDesktopRect of the window.
void gFullScreenRect(gCRect& rect, CWindowBase* window);
// The menu bar lies inside the main window, across the top of its frame.
// Floating windows are placed as measured from the main window's client
// area below it, and never cover it: a menu title under a palette could
// not be clicked. gFloatingAreaRect takes the part of a screen's rectangle
// below the main window's menu bar, when the bar lies on that screen (the
// rectangle is left as it is otherwise); gKeepClearOfMenuBar moves a
// floating window's rectangle straight down below the bar when it would
// cover part of it or lie above it on its screen, and answers whether it
// moved.
void gFloatingAreaRect(gCRect& rect);
bool gKeepClearOfMenuBar(gCRect& rect);

// A modal alert with the title, the message as it stands and one default
// button; the answer means nothing to callers.
long gMessageBox(const gCString& message, const gCString& title);
// A modal alert with "Yes" (default) and "No": 1 for "Yes", else 0. The
// system cursor is shown for it and hidden again afterwards when it had been
// hidden.
long GetYesNoBox(const gCString& message, const gCString& title);
// The system's alert sound.
void SystemBeep();

// The application object's roots (the folder that holds "Resources", and
// the folder that holds the installation), each ending in '/'; empty without
// an application object or before it found them. Always 0.
long gGetApplicationRoot(gCString& path);
long gGetSupportRoot(gCString& path);
// Leaves the string as it is: relative names resolve against the roots, not
// a current folder. 0.
long gGetCurrentDirectory(gCString& path);
