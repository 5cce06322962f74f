// Text rules of the socket layer that need no system call: address and number forms.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// True for four decimal groups of at most 255 joined by three dots ("1.2.3.4"), with blanks
// allowed before and after; false for anything else ("1.2.3", ".1.2.3", "1.2.3.256", "1..2.3").
bool IsDottedAddress(std::string_view text);

// The four bytes of a dotted address (see IsDottedAddress), first group first; nullopt for any
// other text, and for a group with a leading zero (which the system reads as octal).
std::optional<std::array<unsigned char, 4>> DottedAddressBytes(std::string_view text);

// The text without control characters and blanks at either end.
std::string TrimBlanks(std::string_view text);

// The value of the decimal digits at the start of `text` after leading blanks, without a range
// check (wrapping like the 32-bit arithmetic it stands for); 0 when there are none.
int LeadingDecimal(std::string_view text);

// A 32-bit IPv4 address in network order, as dotted text.
std::string DottedAddressText(unsigned long network_order_address);
