// Standard error holds any bytes; the report files must stay valid XML and
// JSON whatever a server wrote.
#include "text_escape.hpp"

#include <gtest/gtest.h>

namespace quor::driver {
namespace {

TEST(Escape, XmlKeepsUnicodeAndShowsWhatItCannotCarry) {
  EXPECT_EQ(xmlEscape("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
  EXPECT_EQ(xmlEscape("γ ⟂ p\n\tx\r"), "γ ⟂ p\n\tx\r");
  EXPECT_EQ(xmlEscape("\x1b[31mred\x1b[0m"), "\\x1b[31mred\\x1b[0m");
  EXPECT_EQ(xmlEscape(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(xmlEscape("\xff\xc3"), "\\xff\\xc3");           // a stray byte, a cut sequence
  EXPECT_EQ(xmlEscape("\xc0\xaf"), "\\xc0\\xaf");           // overlong '/'
  EXPECT_EQ(xmlEscape("\xed\xa0\x80"), "\\xed\\xa0\\x80");  // a surrogate
  EXPECT_EQ(xmlEscape("\xef\xbf\xbf"), "\\xef\\xbf\\xbf");  // U+FFFF, not an XML character
}

TEST(Escape, JsonEscapesControlsAndShowsInvalidBytes) {
  EXPECT_EQ(jsonEscape("a\"b\\c\nd\te"), "a\\\"b\\\\c\\nd\\te");
  EXPECT_EQ(jsonEscape("\x01γ"), "\\u0001γ");
  EXPECT_EQ(jsonEscape("\xff"), "\\\\xff");
}

}  // namespace
}  // namespace quor::driver
