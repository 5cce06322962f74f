// Texts and message layout for Windows Sockets error codes.
#pragma once

#include <string>
#include <string_view>

// The text of a Windows Sockets error code (0 and 10004-11004); "Not a WinSock error" for any
// code the table does not hold.
std::string SocketErrorText(int code);

// "Error <code> in function <function>\r\n<SocketErrorText(code)>": how every failed system
// call of the socket layer is reported.
std::string SocketErrorMessage(int code, std::string_view function);
