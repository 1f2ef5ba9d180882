/*
 * Runs window titles through windowname::CompoundText and compares the result, byte for byte, with
 * compound text written out by hand, each row exercising one rule about which character set must
 * be designated and when.
 */
#include "WindowName.h"

#include <gtest/gtest.h>

namespace {

struct Row {
  const char* name;
  const char* title;
  QByteArray compound;
};

TEST(CompoundText, EachCharacterInItsSetAndEachSetDesignatedOnce) {
  const Row rows[] = {
      {"ASCII as it is", "Form1 (1.0)", "Form1 (1.0)"},
      {"JIS X 0208 after its designation", "回答用紙", "\x1b$)B\xb2\xf3\xc5\xfa\xcd\xd1\xbb\xe6"},
      {"ASCII between kanji leaves the right half as it was", "2級(サ)", "2\x1b$)B\xb5\xe9(\xa5\xb5)"},
      {"half-width kana in JIS X 0201's right half", "ｻﾝﾌﾟﾙ", "\x1b)I\xbb\xdd\xcc\xdf\xd9"},
      {"a change of set designates again", "紙ｱ紙", "\x1b$)B\xbb\xe6\x1b)I\xb1\x1b$)B\xbb\xe6"},
      {"Latin-1 in its own right half", "café", "caf\x1b-A\xe9"},
      {"beyond those sets, one ? a character", "a\U0001F600丂b", "a??b"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Hex on both sides keeps escape and high bytes readable in a failure message.
    EXPECT_EQ(windowname::CompoundText(QString::fromUtf8(r.title)).toHex(' '), r.compound.toHex(' '));
  }
}

}  // namespace
