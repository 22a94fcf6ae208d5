#pragma once
// Text between the program (bytes in the ANSI code page) and the toolkit (Unicode).

#include <QString>
#include <string>
#include <string_view>

namespace vexa::platform::qt {

QString FromAnsi(std::string_view ansi);
std::string ToAnsi(const QString& text);
// The text with CR LF and lone CR line breaks turned into LF.
std::string LineBreaks(std::string_view text);

}  // namespace vexa::platform::qt
