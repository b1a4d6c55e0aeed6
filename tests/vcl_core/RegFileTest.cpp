/*
 * Checks a model of REGEDIT4 text: TRegFileDocument::Parse turns text into a document or refuses
 * it whole, FindValue and KeyExists read it, CreateKey and SetValue edit it, and Serialize writes
 * it back. The tests compare exact bytes, because whatever an edit does not touch must come out as
 * it went in, down to comments, spacing, line ends and wrapped hex data. Parameterised suites
 * cover the round trip, the refusals and the form of single value lines; the tests between them
 * cover lookup and edits.
 */
#include "vcl/core/RegFile.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* SetupKey = "HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup";

// A failed parse is recorded with its text and the test goes on with an empty document, so callers
// can use the result without checking it.
TRegFileDocument ParseOk(const std::string& text) {
    auto document = TRegFileDocument::Parse(text);
    EXPECT_TRUE(document.has_value()) << text;
    return document.value_or(TRegFileDocument());
}

class RegFileRoundTrip : public ::testing::TestWithParam<const char*> {};

// With no edit between Parse and Serialize, nothing may be normalised: a test that fails here
// means the parser dropped or rewrote something it should only have carried along.
TEST_P(RegFileRoundTrip, SerialisesToTheSameBytes) {
    const std::string text = GetParam();
    EXPECT_EQ(ParseOk(text).Serialize(), text);
}

// The empty text is a valid document, while a lone newline is among the refusals below. The long
// case mixes forms the writer itself would not produce, such as upper-case DWORD, spaces around
// the equals sign, a one-digit dword and a trailing tab, and they must survive as typed.
INSTANTIATE_TEST_SUITE_P(
    Files, RegFileRoundTrip,
    ::testing::Values(
        "", "REGEDIT4", "REGEDIT4\n",
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:00000001\r\n\r\n",
        "REGEDIT4\n\n; a comment\n\n[HKEY_LOCAL_MACHINE\\Other]\n@=\"default\"\n"
        "\"Path\"=\"C:\\\\dir\\\\ \\\"quoted\\\"\"\n\n"
        "[HKEY_CURRENT_USER\\Software\\Someone]\n"
        "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
        "  16,17,18\n"
        "\"Multi\"=hex(7):41,00,00,00\n"
        "\"Upper\"=DWORD:0000ABCD\n"
        "  ; indented comment\n"
        "\"Spaced\" = dword:1\t\n"
        "\"Empty\"=hex:\n",
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"no newline at the end\"",
        // An editor's byte-order mark stays where it was.
        "\xEF\xBB\xBFREGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:00000001\r\n"));

class RegFileRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(RegFileRejects, TextThatIsNoRegistryFile) {
    EXPECT_FALSE(TRegFileDocument::Parse(GetParam()).has_value()) << GetParam();
}

// One bad line refuses the whole text. The cases include the deletion forms (a key after a minus
// sign, a value set to a minus sign), a value before the first section, a byte-order mark cut to
// two bytes, a dword of nine digits, a hex byte above ff, and a wrapped hex line with nothing
// after its backslash.
INSTANTIATE_TEST_SUITE_P(
    Files, RegFileRejects,
    ::testing::Values("\n", "garbage", "REGEDIT5\n", "\xEF\xBB\xBF\n", "\xEF\xBBREGEDIT4\n",
                      "Windows Registry Editor Version 5.00\n", "REGEDIT4\n\"x\"=dword:00000001\n",
                      "REGEDIT4\nstray text\n", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\nstray text\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A\n", "REGEDIT4\n[]\n",
                      "REGEDIT4\n[-HKEY_CURRENT_USER\\A]\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=-\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x=dword:1\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:123456789\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:12g\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"unterminated\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"text\" trailing\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"bad \\q escape\"\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,zz\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,,02\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:100\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex():01\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=hex:01,\\\n",
                      "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"x\"=text\n"));

TEST(RegFileValues, ParseToTypeAndBytes) {
    const auto document = ParseOk("REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n"
                                  "@=\"d\"\n"
                                  "\"Dword\"=dword:000080ff\n"
                                  "\"Text\"=\"7\"\n"
                                  "\"Escaped\"=\"a\\\\b\\\"c\"\n"
                                  "\"Bin\"=hex:de,AD\n"
                                  "\"Expand\"=hex(2):41,00\n"
                                  "\"Long\"=hex(4):01,02,03,04,05\n"
                                  "\"Wrapped\"=hex:01,\\\n   02,\\\n 03\n");
    const std::string key = "HKEY_CURRENT_USER\\A";
    // The @ line is the key's default value, which is looked up by the empty name.
    EXPECT_EQ(document.FindValue(key, ""), StringValue("d"));
    // The digits are hexadecimal: 000080ff is 32768 + 255 = 33023.
    EXPECT_EQ(document.FindValue(key, "Dword"), DwordValue(33023));
    // A quoted string is stored with its terminating zero byte, so "7" is two bytes and stays a
    // string rather than becoming a number.
    EXPECT_EQ(document.FindValue(key, "Text"), (TRegValue{REG_SZ, {'7', 0}}));
    EXPECT_EQ(document.FindValue(key, "Escaped"), StringValue("a\\b\"c"));
    EXPECT_EQ(document.FindValue(key, "Bin"), (TRegValue{REG_BINARY, {0xDE, 0xAD}}));
    EXPECT_EQ(document.FindValue(key, "Expand"), (TRegValue{REG_EXPAND_SZ, {0x41, 0}}));
    // The number in hex(4) sets the type and the bytes are taken as they stand, so a REG_DWORD may
    // hold five of them.
    EXPECT_EQ(document.FindValue(key, "Long"), (TRegValue{REG_DWORD, {1, 2, 3, 4, 5}}));
    // A backslash at the end of a line carries the list on to the next one, whose leading spaces
    // do not count.
    EXPECT_EQ(document.FindValue(key, "Wrapped"), (TRegValue{REG_BINARY, {1, 2, 3}}));
    EXPECT_FALSE(document.FindValue(key, "Missing"));
    // The value name exists, but under another key: the lookup must match both.
    EXPECT_FALSE(document.FindValue("HKEY_CURRENT_USER\\B", "Dword"));
}

TEST(RegFileNames, MatchWithoutRegardToCase) {
    const auto document =
        ParseOk("REGEDIT4\n\n[hkey_current_user\\software\\brenlow\\OSTRELLE\\setup]\n"
                "\"numseagull\"=dword:00000003\n");
    EXPECT_TRUE(document.KeyExists(SetupKey));
    EXPECT_EQ(document.FindValue(SetupKey, "NumSeaGull"), DwordValue(3));
    EXPECT_TRUE(SameRegName("NumSeaGull", "NUMSEAGULL"));
    EXPECT_FALSE(SameRegName("NumSeaGull", "NumSeaGul"));
    // These are the UTF-8 bytes of a lower-case and an upper-case accented e, which stay two
    // different names.
    EXPECT_FALSE(SameRegName("\xC3\xA9", "\xC3\x89")) << "only ASCII letters fold";
}

// A section header implies the keys above it even though they have no section of their own. Paths
// match by whole components, so "Bren" is not found through "Brenlow", and nothing is implied
// below the header.
TEST(RegFileKeys, ParentsOfAKeyExist) {
    const auto document = ParseOk(std::string("REGEDIT4\n\n[") + SetupKey + "]\n");
    EXPECT_TRUE(document.KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\Brenlow"));
    EXPECT_TRUE(document.KeyExists("HKEY_CURRENT_USER\\software"));
    EXPECT_FALSE(document.KeyExists("HKEY_CURRENT_USER\\SOFTWARE\\Bren"));
    EXPECT_FALSE(document.KeyExists(std::string(SetupKey) + "\\Child"));
}

// The two sections differ only in case and so are one key, where the last value read wins.
// SetValue has to change that last one: changing the first would leave 2 as the effective value.
// The first line therefore still says 1 after 3 is set.
TEST(RegFileKeys, LaterDuplicateOverridesAndIsTheOneReplaced) {
    const std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n\n"
                             "[HKEY_CURRENT_USER\\a]\n\"X\"=dword:00000002\n";
    auto document = ParseOk(text);
    EXPECT_EQ(document.FindValue("HKEY_CURRENT_USER\\A", "x"), DwordValue(2));
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\A", "x", DwordValue(3)));
    EXPECT_EQ(document.Serialize(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n\n"
                                    "[HKEY_CURRENT_USER\\a]\n\"X\"=dword:00000003\n");
}

// A default-constructed document gains the REGEDIT4 header and a blank line with its first key.
// Values follow in the order they were set, as eight lower-case hex digits.
TEST(RegFileEdits, NewFileHasHeaderSectionAndValues) {
    TRegFileDocument document;
    ASSERT_TRUE(document.CreateKey(SetupKey));
    ASSERT_TRUE(document.SetValue(SetupKey, "NumSeaGull", DwordValue(7)));
    ASSERT_TRUE(document.SetValue(SetupKey, "ColorClock", DwordValue(0x8000000Fu)));
    EXPECT_EQ(document.Serialize(), std::string("REGEDIT4\n\n[") + SetupKey +
                                        "]\n"
                                        "\"NumSeaGull\"=dword:00000007\n"
                                        "\"ColorClock\"=dword:8000000f\n");
}

TEST(RegFileEdits, ChangesOnlyTheValueAndKeepsEverythingElse) {
    const std::string before =
        "REGEDIT4\r\n\r\n; keep me\r\n[HKEY_CURRENT_USER\\Other]\r\n\"x\"=hex:01,\\\r\n  02\r\n\r\n"
        "[HKEY_CURRENT_USER\\A]\r\n\"Multi\"=hex(4):01,\\\r\n  02\r\n\"Keep\"=\"text\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Z]\r\n";
    auto document = ParseOk(before);
    // The old value spans two lines, and both must go: a leftover continuation line would make the
    // file unreadable. The lookup by "multi" finds "Multi".
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\A", "multi", DwordValue(5)));
    // A new value goes after the section's last value but before the blank line that separates it
    // from the next section.
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\A", "New", DwordValue(6)));
    EXPECT_EQ(
        document.Serialize(),
        "REGEDIT4\r\n\r\n; keep me\r\n[HKEY_CURRENT_USER\\Other]\r\n\"x\"=hex:01,\\\r\n  02\r\n\r\n"
        "[HKEY_CURRENT_USER\\A]\r\n\"Multi\"=dword:00000005\r\n\"Keep\"=\"text\"\r\n"
        "\"New\"=dword:00000006\r\n\r\n"
        "[HKEY_CURRENT_USER\\Z]\r\n")
        << "the stored name keeps its spelling; new lines use the file's CR LF";
}

// The three mark bytes come before the header, so they must neither hide it from the parser nor be
// lost when the file is written after an edit.
TEST(RegFileEdits, AByteOrderMarkIsReadPastAndKept) {
    auto document =
        ParseOk("\xEF\xBB\xBFREGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000003\n");
    EXPECT_EQ(document.FindValue("HKEY_CURRENT_USER\\A", "x"), DwordValue(3));
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\A", "x", DwordValue(4)));
    EXPECT_EQ(document.Serialize(),
              "\xEF\xBB\xBFREGEDIT4\n\n[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000004\n");
}

// The last line has no line end, so one must be added before the blank line; otherwise the new
// header would run on from the value. A text of the header alone gets the same treatment.
TEST(RegFileEdits, NewKeyIsSetApartByABlankLine) {
    auto document = ParseOk("REGEDIT4\n; c\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"no end\"");
    ASSERT_TRUE(document.CreateKey("HKEY_CURRENT_USER\\B"));
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\B", "y", DwordValue(1)));
    EXPECT_EQ(document.Serialize(), "REGEDIT4\n; c\n[HKEY_CURRENT_USER\\A]\n\"x\"=\"no end\"\n\n"
                                    "[HKEY_CURRENT_USER\\B]\n\"y\"=dword:00000001\n");

    auto headerOnly = ParseOk("REGEDIT4");
    ASSERT_TRUE(headerOnly.CreateKey("HKEY_CURRENT_USER\\B"));
    EXPECT_EQ(headerOnly.Serialize(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\B]\n");
}

// SetValue never invents a key: C is refused. A exists only as the parent of A\B, so it is
// accepted and gets a section of its own at the end of the document.
TEST(RegFileEdits, ValueGoesToAnImpliedKeyButNotToAMissingOne) {
    auto document = ParseOk("REGEDIT4\n\n[HKEY_CURRENT_USER\\A\\B]\n");
    EXPECT_FALSE(document.SetValue("HKEY_CURRENT_USER\\C", "x", DwordValue(1)));
    ASSERT_TRUE(document.SetValue("HKEY_CURRENT_USER\\A", "x", DwordValue(1)));
    EXPECT_EQ(document.Serialize(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\A\\B]\n\n"
                                    "[HKEY_CURRENT_USER\\A]\n\"x\"=dword:00000001\n");
    // Creating a key that is already there succeeds without an edit. The first and last position
    // of its header agree, so there is just one.
    EXPECT_TRUE(document.CreateKey("HKEY_CURRENT_USER\\A"));
    EXPECT_EQ(document.Serialize().find("[HKEY_CURRENT_USER\\A]"),
              document.Serialize().rfind("[HKEY_CURRENT_USER\\A]"))
        << "an existing key is not added twice";
}

// A line break in a name would split its line in two, and a doubled or trailing backslash would
// make a key component with no name. Each is refused with false.
TEST(RegFileEdits, RejectsNamesThatWouldBreakTheFile) {
    TRegFileDocument document;
    EXPECT_FALSE(document.CreateKey("HKEY_CURRENT_USER\\A\nB"));
    EXPECT_FALSE(document.CreateKey("HKEY_CURRENT_USER\\\\A"));
    EXPECT_FALSE(document.CreateKey("HKEY_CURRENT_USER\\A\\"));
    ASSERT_TRUE(document.CreateKey("HKEY_CURRENT_USER\\A"));
    EXPECT_FALSE(document.SetValue("HKEY_CURRENT_USER\\A", "bad\nname", DwordValue(1)));
}

// One value and the exact line expected for it, without a line end.
struct TFormatCase {
    const char* Name;
    TRegValue Value;
    const char* Line;
};

class RegFileFormat : public ::testing::TestWithParam<TFormatCase> {};

// Both directions are checked, since a line that looks right is of no use if the parser gives back
// another type or other bytes.
TEST_P(RegFileFormat, WritesTheRegistryEditorsForm) {
    const auto& c = GetParam();
    const std::string line = TRegFileDocument::FormatValueLine(c.Name, c.Value);
    EXPECT_EQ(line, c.Line);
    // and reads back as the same value
    const auto document = ParseOk("REGEDIT4\n[HKEY_CURRENT_USER\\A]\n" + line + "\n");
    EXPECT_EQ(document.FindValue("HKEY_CURRENT_USER\\A", c.Name), c.Value);
}

// The short forms are used only where they lose nothing. A REG_DWORD of two bytes, a string
// without its final zero and a string with a line break all fall back to hex with the type number:
// "a\nb" becomes 61,0a,62,00. Plain binary needs no number, and an empty value leaves nothing
// after the colon.
INSTANTIATE_TEST_SUITE_P(
    Values, RegFileFormat,
    ::testing::Values(TFormatCase{"NumSeaGull", DwordValue(7), "\"NumSeaGull\"=dword:00000007"},
                      TFormatCase{"C", DwordValue(0xFFFFFFFFu), "\"C\"=dword:ffffffff"},
                      TFormatCase{"", StringValue("x"), "@=\"x\""},
                      TFormatCase{"q\"\\", StringValue("a\"b\\"), "\"q\\\"\\\\\"=\"a\\\"b\\\\\""},
                      TFormatCase{"Bin", TRegValue{REG_BINARY, {0, 0xFF}}, "\"Bin\"=hex:00,ff"},
                      TFormatCase{"Short", TRegValue{REG_DWORD, {1, 2}}, "\"Short\"=hex(4):01,02"},
                      TFormatCase{"NoEnd", TRegValue{REG_SZ, {'a'}}, "\"NoEnd\"=hex(1):61"},
                      TFormatCase{"Line", StringValue("a\nb"), "\"Line\"=hex(1):61,0a,62,00"},
                      TFormatCase{"None", TRegValue{REG_NONE, {}}, "\"None\"=hex(0):"}));

} // namespace
