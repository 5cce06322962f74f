// The clipboard as plain text in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

// Replaces the clipboard's contents with `text` (an empty text too). False when the clipboard
// could not be opened or the memory not allocated; the old contents may then be gone.
bool SetClipboardText(HWND owner, const std::string& text);

// The clipboard's text (CF_TEXT, which the system also makes from Unicode text), or false
// when it holds none.
bool GetClipboardText(HWND owner, std::string& text);
