// Window numbers: the daemons' form for the window to draw in, and the preview's StrToInt
// form, which raises on text that is no integer.

#include "app/WindowNumber.h"
#include "vcl/core/SysUtils.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The strict form: digits, or hex digits after 0x or 0X, with nothing before or after them.
// Anything else gives an empty optional, not an exception.
TEST(ParseWindowId, AcceptsHexAndDecimalIds) {
    struct TCase {
        const char* Text;
        std::optional<HWND> Id;
    };
    // 0x1a00003 and 27262979 are the same id. 0xffffffff is the largest accepted, and 4294967296,
    // one more, must be refused and not wrapped to 0. Zero is refused in both notations.
    const TCase cases[] = {{"0x1a00003", HWND(0x1a00003)},
                           {"0X1A00003", HWND(0x1a00003)},
                           {"27262979", HWND(27262979)},
                           {"0xffffffff", HWND(0xffffffff)},
                           {"", std::nullopt},
                           {"0x", std::nullopt},
                           {"0", std::nullopt},
                           {"-5", std::nullopt},
                           {"12ab", std::nullopt},
                           {"0x1g", std::nullopt},
                           {"4294967296", std::nullopt},
                           {" 12", std::nullopt},
                           {"$1a00003", std::nullopt},
                           {"x1a00003", std::nullopt},
                           {"0x0", std::nullopt},
                           {"+12", std::nullopt}};
    for (const TCase& c : cases) EXPECT_EQ(ParseWindowId(c.Text), c.Id) << '"' << c.Text << '"';
}

// The looser form, which also takes $ and x as hex prefixes, a leading space and a sign.
TEST(WindowFromNumber, ReadsEveryIntegerFormAndRaisesOnTheRest) {
    struct TCase {
        const char* Text;
        HWND Window;
    };
    // -1 wraps to 0xffffffff, and 0 is a valid result here although ParseWindowId refuses it.
    const TCase good[] = {{"27262979", HWND(27262979)},
                          {"0x1a00003", HWND(0x1a00003)},
                          {"$1A00003", HWND(0x1a00003)},
                          {"x1a00003", HWND(0x1a00003)},
                          {" 12", HWND(12)},
                          {"-1", HWND(0xffffffff)},
                          {"0", HWND(0)}};
    for (const TCase& c : good)
        EXPECT_EQ(WindowFromNumber(c.Text), c.Window) << '"' << c.Text << '"';
    // Failure is an exception here, so a caller can't mistake bad text for window 0.
    for (const char* text : {"", "12ab", "0x", "4294967296", "window"})
        EXPECT_THROW(WindowFromNumber(text), EConvertError) << '"' << text << '"';
}

} // namespace
