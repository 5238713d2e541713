#pragma once

#include "controls/win32/TWinControl.h"

#include <string>

// The program's own message box, for where the platform offers no task dialog (visual
// styles off, or Windows before 6): title as caption, no icon, the body on as many lines as
// it needs, one default OK button that Enter, Esc and the close box answer as well. Centred
// on the work area of the owner's monitor, modal to owner. False when it could not be shown.
bool ShowMessageDialog(HWND owner, const std::u16string& title, const std::u16string& body);
