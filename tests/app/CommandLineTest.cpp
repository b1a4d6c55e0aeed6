// The mode switch: only the second character of the first argument counts, upper-cased.

#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TModeCase {
    const char* FirstArgument;
    TSaverMode Mode;
};

void PrintTo(const TModeCase& c, std::ostream* out) {
    *out << "\"" << testing::PrintToString(std::string(c.FirstArgument)) << "\"";
}

class ModeSwitch : public testing::TestWithParam<TModeCase> {};

TEST_P(ModeSwitch, PicksTheModeOfTheSecondCharacter) {
    EXPECT_EQ(ChooseMode(GetParam().FirstArgument), GetParam().Mode);
}

using enum TSaverMode;

INSTANTIATE_TEST_SUITE_P(
    CommandLine, ModeSwitch,
    testing::Values(
        // Absent (ParamStr gives an empty text), empty, or a single character: the saver.
        TModeCase{"", Saver}, TModeCase{"S", Saver}, TModeCase{"c", Saver}, TModeCase{"p", Saver},
        TModeCase{"a", Saver}, TModeCase{"P", Saver},
        // The first character is dropped unexamined, whatever it is.
        TModeCase{"/s", Saver}, TModeCase{"/S", Saver}, TModeCase{"-S", Saver},
        TModeCase{"xs", Saver}, TModeCase{"/c", Setup}, TModeCase{"-c", Setup},
        TModeCase{"/C", Setup}, TModeCase{"/c:1234", Setup}, TModeCase{"pc", Setup},
        TModeCase{"/p", Preview}, TModeCase{"-P", Preview}, TModeCase{"/a", ChangePassword},
        TModeCase{"/A", ChangePassword}, TModeCase{"/x", Saver}, TModeCase{"//", Saver},
        TModeCase{"/ ", Saver}, TModeCase{"  ", Saver},
        // Only the second character counts; the rest is never read.
        TModeCase{"/pc", Preview}, TModeCase{"/sa", Saver}, TModeCase{"/cs", Setup},
        TModeCase{"-s:1234", Saver}, TModeCase{"-sa", Saver}, TModeCase{"-x1", Saver},
        TModeCase{"-saver", Saver}, TModeCase{"-c:1234", Setup}, TModeCase{"-pa", Preview},
        TModeCase{"/p\xC3\xA4", Preview},
        // Only ASCII letters are upper-cased, and characters are the argument's bytes:
        // "/ä" in UTF-8 has the byte 0xC3 second; "ép" in Latin-1 has "p" second.
        TModeCase{"/\xC3\xA4", Saver}, TModeCase{"\xC3\xA4", Saver}, TModeCase{"\xE9p", Preview},
        TModeCase{"/\xF0", Saver}));

} // namespace
