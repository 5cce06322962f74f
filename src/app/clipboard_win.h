// The clipboard as plain text in the ANSI code page.
#pragma once

#include <windows.h>

#include <string>

// Replaces the clipboard's contents with `text` (an empty text too). False when the memory
// could not be allocated or the clipboard not opened (another program holds it open): the old
// contents then stay. Only a failure after emptying the clipboard leaves it empty.
bool SetClipboardText(HWND owner, const std::string& text);

// The clipboard's text (CF_TEXT, which the system also makes from Unicode text), or false
// when it holds none.
bool GetClipboardText(HWND owner, std::string& text);
