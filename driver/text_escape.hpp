// Text for the report files. A server's standard error may hold any bytes;
// XML 1.0 and JSON accept only valid Unicode, and XML not even every control
// character, so what cannot be carried is written as visible \xNN text.
#pragma once

#include <string>
#include <string_view>

namespace quor::driver {

/// The text as XML character data or attribute value: & < > " ' escaped.
std::string xmlEscape(std::string_view text);

/// The text as the inside of a JSON string.
std::string jsonEscape(std::string_view text);

/// Calls emit(code_point) for each valid UTF-8 sequence and bad(byte) for
/// each byte that starts no valid sequence.
template <class Emit, class Bad>
void walkUtf8(std::string_view text, Emit emit, Bad bad) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1f) : len == 3 ? (b0 & 0x0f) : (b0 & 0x07);
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xc0) == 0x80;
      cp = cp << 6 | (b & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= least[len] && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    if (ok) {
      emit(cp, text.substr(i, len));
      i += len;
    } else {
      bad(b0);
      ++i;
    }
  }
}

}  // namespace quor::driver
