#pragma once
// The command line of a Windows program, built so that the program's C runtime (and
// CommandLineToArgvW) splits it back into exactly the arguments given.

#include <span>
#include <string>
#include <string_view>

namespace vexa::platform {

// The program followed by each argument, separated by blanks. The program is put in quotes
// when it holds a blank or a tab (or is empty), so that "C:\Program Files\x.exe" cannot start
// "C:\Program"; it cannot hold a quote, which no Windows file name has. An argument is quoted
// when it is empty or holds a blank, a tab or a quote; inside quotes a quote is written \" and
// the backslashes just before a quote, or before the closing quote, are doubled. Other
// backslashes stand as they are.
std::string WindowsCommandLine(std::string_view program, std::span<const std::string> args);

}  // namespace vexa::platform
