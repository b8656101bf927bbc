/*
 * Turns arbitrary bytes into XML or JSON text by walking them with walkUtf8. Each valid code point
 * is replaced by an entity or escape, copied as its own bytes, or, where XML forbids it, written
 * as \xNN text. Bytes that start no valid sequence always become \xNN.
 */
#include "text_escape.hpp"

namespace quor::driver {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Four characters per byte, high nibble first: 0xC3 becomes \xc3.
void visibleByte(std::string& out, unsigned char b) {
  out += "\\x";
  out += hex_digits[b >> 4];
  out += hex_digits[b & 15];
}

}  // namespace

std::string xmlEscape(std::string_view text) {
  std::string out;
  // The input size is only a lower bound, since escapes make the output longer.
  out.reserve(text.size());
  walkUtf8(
      text,
      [&](char32_t cp, std::string_view bytes) {
        switch (cp) {
          case '&':
            out += "&amp;";
            return;
          case '<':
            out += "&lt;";
            return;
          case '>':
            out += "&gt;";
            return;
          case '"':
            out += "&quot;";
            return;
          case '\'':
            out += "&apos;";
            return;
          default:
            break;
        }
        // XML 1.0 allows tab, line feed and carriage return of the controls,
        // and neither U+FFFE nor U+FFFF.
        const bool allowed = cp == '\t' || cp == '\n' || cp == '\r' || (cp >= 0x20 && cp != 0xfffe && cp != 0xffff);
        if (allowed) {
          out += bytes;
        } else {
          // Every byte of the sequence is shown, so U+FFFE becomes \xef\xbf\xbe.
          for (const char c : bytes) visibleByte(out, static_cast<unsigned char>(c));
        }
      },
      [&](unsigned char b) { visibleByte(out, b); });
  return out;
}

std::string jsonEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  walkUtf8(
      text,
      [&](char32_t cp, std::string_view bytes) {
        switch (cp) {
          case '"':
            out += "\\\"";
            return;
          case '\\':
            out += "\\\\";
            return;
          case '\n':
            out += "\\n";
            return;
          case '\t':
            out += "\\t";
            return;
          case '\r':
            out += "\\r";
            return;
          default:
            break;
        }
        if (cp < 0x20) {
          out += "\\u00";
          out += hex_digits[cp >> 4];
          out += hex_digits[cp & 15];
        } else {
          // DEL and non-ASCII code points go through as their original bytes.
          out += bytes;
        }
      },
      // The backslash is escaped so the text reads \xNN after decoding.
      [&](unsigned char b) {
        out += '\\';
        visibleByte(out, b);
      });
  return out;
}

}  // namespace quor::driver
