// The key notation over any text: no crash, a bounded number of keystrokes; and any text of
// typeable characters, escaped, types exactly those characters.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/key_notation.h"

namespace {

// A byte that some key types: a printable character, or a control character with a key.
bool Typeable(unsigned char c) { return c >= 0x20 ? c != 0x7F : (c >= 1 && c <= 27); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto keys = vexa::platform::ParseKeys(text);
  if (keys.ok()) vexa::fuzz::Check(keys->size() <= 1000 * (size + 1), "too many keystrokes");

  std::string literal;
  for (unsigned char c : text) {
    if (Typeable(c)) literal += static_cast<char>(c);
  }
  auto typed = vexa::platform::ParseKeys(vexa::platform::EscapeKeyText(literal));
  vexa::fuzz::Check(typed.ok(), "an escaped text did not parse");
  vexa::fuzz::Check(typed->size() == literal.size(), "an escaped text typed other keys");
  for (std::size_t i = 0; i < literal.size(); ++i) {
    const vexa::platform::KeyStroke& key = typed.value()[i];
    if (static_cast<unsigned char>(literal[i]) < 0x20) continue;  // control keys: the table's
    vexa::fuzz::Check(key.key == vexa::platform::Key::kCharacter && key.character == literal[i] &&
                          !key.shift && !key.ctrl && !key.alt,
                      "an escaped character did not type itself");
  }
  return 0;
}
