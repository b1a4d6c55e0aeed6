/*
 * Checks integer parsing, ASCII upper-casing and access to the command line against tables of
 * inputs and expected results. Each integer text goes through both the throwing StrToInt and
 * TryStrToInt, so the two have to agree on what counts as a number. The command-line checks
 * replace the stored arguments several times, and each group reads the list set just before it.
 */
#include "vcl/core/SysUtils.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct TIntCase {
    const char* Text;
    int32_t Value;
};

class StrToIntAccepts : public ::testing::TestWithParam<TIntCase> {};

TEST_P(StrToIntAccepts, GivesTheNumber) {
    EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value);
    int32_t value = 0;
    EXPECT_TRUE(TryStrToInt(GetParam().Text, value));
    EXPECT_EQ(value, GetParam().Value);
}

// Hex digits fill 32 bits and are read as two's complement, so $FFFFFFFF gives -1, while decimal
// text has to fit the signed range. Leading zeros do not count towards the width: $000000001 has
// nine digits and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntAccepts,
    ::testing::Values(TIntCase{"0", 0}, TIntCase{"1234", 1234}, TIntCase{"007", 7},
                      TIntCase{"+5", 5}, TIntCase{"-5", -5}, TIntCase{"-0", 0},
                      TIntCase{"   42", 42}, TIntCase{"2147483647", INT32_MAX},
                      TIntCase{"-2147483648", INT32_MIN}, TIntCase{"$1F", 31}, TIntCase{"$1f", 31},
                      TIntCase{"0x1F", 31}, TIntCase{"0X1f", 31}, TIntCase{"x10", 16},
                      TIntCase{"-$10", -16}, TIntCase{"+0x10", 16}, TIntCase{"  $FF", 255},
                      TIntCase{"$7FFFFFFF", INT32_MAX}, TIntCase{"$FFFFFFFF", -1},
                      TIntCase{"$8000000F", int32_t(0x8000000Fu)}, TIntCase{"$000000001", 1}));

class StrToIntRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToIntRejects, WithTheConversionMessage) {
    const std::string text = GetParam();
    try {
        StrToInt(text);
        FAIL() << "no exception for '" << text << "'";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
    }
    // Starts away from 0 so that a failed conversion that clears its result is noticed.
    int32_t value = 77;
    EXPECT_FALSE(TryStrToInt(text, value));
    EXPECT_EQ(value, 77) << "a failed conversion leaves the value alone";
}

// Leading spaces are accepted elsewhere, but a tab or a trailing space is not. The long numbers
// lie just outside the range: $100000000 needs 33 bits.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntRejects,
                         ::testing::Values("", " ", "abc", "12abc", "12 ", " 12 ", "\t12", "1 2",
                                           "-", "+", "--1", "+-1", "$", "0x", "x", "$G", "0x1G",
                                           "1.0", "1e3", "2147483648", "-2147483649",
                                           "99999999999999999999", "$100000000", "0x123456789",
                                           "$-1", "- 1", "١٢"));

TEST(EConvertErrorTest, IsAnException) { EXPECT_THROW(StrToInt("nope"), Exception); }

TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(UpperCase("/p"), "/P");
    // The characters @ [ ` { are the direct neighbours of the letter ranges, so a bound that is
    // off by one shows here.
    EXPECT_EQ(UpperCase("aZz09-_{}`@[]"), "AZZ09-_{}`@[]");
    EXPECT_EQ(UpperCase("\xC3\xA9t\xC3\xA9"), "\xC3\xA9T\xC3\xA9"); // "été" in UTF-8
    EXPECT_EQ(UpperCase("\xE9"), "\xE9");                           // é in Latin-1
    EXPECT_EQ(UpperCase(""), "");
}

TEST(ParamStrTest, GivesArgumentsAndEmptyWhenAbsent) {
    SetCommandLine({"/usr/bin/ostrelle", "/p", "1234"});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "/usr/bin/ostrelle");
    EXPECT_EQ(ParamStr(1), "/p");
    EXPECT_EQ(ParamStr(2), "1234");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    SetCommandLine({"ostrelle"});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(1), "");

    // Without even a program name the count stays 0 and does not become -1.
    SetCommandLine({});
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(0), "");
}

} // namespace
