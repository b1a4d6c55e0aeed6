// The X11 box's text as the font's 16-bit code points: one per character, whatever the
// encoding's length; broken and out-of-plane input shows as U+FFFD without swallowing the
// characters after it.

#include "x11/XMessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TTextCase {
    const char* Name;
    std::string Utf8;
    std::u16string Expected;
};

class Utf8ToBmpTest : public testing::TestWithParam<TTextCase> {};

TEST_P(Utf8ToBmpTest, OneCodePointPerCharacter) {
    EXPECT_EQ(Utf8ToBmp(GetParam().Utf8), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToBmpTest,
    testing::Values(TTextCase{"ascii", "'abc' 1", u"'abc' 1"},
                    TTextCase{"two_bytes", "J\xC3\xA9r\xC3\xB4me", u"J\u00E9r\u00F4me"},
                    TTextCase{"three_bytes", "\xE2\x82\xAC 5", u"\u20AC 5"},
                    TTextCase{"beyond_the_plane", "a\xF0\x9F\x90\xA6z", u"a\uFFFDz"},
                    TTextCase{"stray_continuation", "a\x80z", u"a\uFFFDz"},
                    TTextCase{"cut_short", "a\xC3", u"a\uFFFD"},
                    TTextCase{"lead_before_ascii", "\xE2(", u"\uFFFD("},
                    TTextCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    TTextCase{"surrogate", "\xED\xA0\x80!", u"\uFFFD\uFFFD\uFFFD!"},
                    TTextCase{"empty", "", u""}),
    [](const testing::TestParamInfo<TTextCase>& row) { return std::string(row.param.Name); });

} // namespace
