/*
 * Table-driven checks that EditTextToInt turns the start of a text into a 32-bit number. Each row
 * pairs a text with its expected result, and one parameterised test compares the two. Leading
 * whitespace and a sign directly before the digits are accepted, reading stops at the first
 * character that cannot continue the number, and a text without a leading number gives 0.
 */
#include "setup/EditNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TNumberCase {
    const char* Text;
    int32_t Expected;
};

// gtest finds this overload by argument-dependent lookup and uses it to describe a row in its
// reports.
void PrintTo(const TNumberCase& number, std::ostream* out) {
    *out << '"' << number.Text << "\" gives " << number.Expected;
}

class EditTextToIntTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(EditTextToIntTest, ReadsTheLeadingNumber) {
    EXPECT_EQ(EditTextToInt(GetParam().Text), GetParam().Expected) << '"' << GetParam().Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTextToIntTest,
    ::testing::Values(TNumberCase{"", 0}, TNumberCase{"abc", 0}, TNumberCase{"a12", 0},
                      TNumberCase{"-", 0}, TNumberCase{"+", 0}, TNumberCase{"   ", 0},
                      TNumberCase{"- 3", 0}, TNumberCase{"7", 7}, TNumberCase{"25", 25},
                      TNumberCase{"0", 0}, TNumberCase{"007", 7}, TNumberCase{"12abc", 12},
                      TNumberCase{"3 4", 3}, TNumberCase{"4.9", 4}, TNumberCase{"  -3", -3},
                      TNumberCase{"\t\n+5x", 5}, TNumberCase{"-0", 0},
                      TNumberCase{"2147483647", 2147483647}, TNumberCase{"-2147483648", INT32_MIN},
                      // Beyond 32 bits: saturated, never wrapped.
                      TNumberCase{"2147483648", INT32_MAX}, TNumberCase{"-2147483649", INT32_MIN},
                      TNumberCase{"99999999999999999999999999", INT32_MAX},
                      TNumberCase{"-99999999999999999999999999x", INT32_MIN}));

} // namespace
