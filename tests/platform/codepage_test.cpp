/*
 * Checks the conversions between Windows-1252 bytes, Unicode and UTF-8, along with the case
 * mapping and the ASCII and UTF-8 checks. AllBytes supplies each byte value once for the round
 * trip, while the other tests mostly walk small tables of inputs and expected results. No state is
 * shared between tests, so they can run in any order.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace platform;

namespace {

QByteArray AllBytes() {
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    return all;
}

}  // namespace

TEST(Codepage, EveryByteRoundTripsThroughUnicodeAndUtf8) {
    const QByteArray all = AllBytes();
    // Equality over all 256 values also means that no two bytes may decode to the same character,
    // or one would come back as the other.
    EXPECT_EQ(EncodeCp1252(DecodeCp1252(all)), all);
    const QByteArray utf8 = Cp1252ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(QString::fromUtf8(utf8), DecodeCp1252(all));
    EXPECT_EQ(Utf8ToCp1252(utf8), all);
}

TEST(Codepage, MapsTheWindowsSpecificRange) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    const Case cases[] = {
        {0x80, u'\u20AC'},
        {0x8A, u'\u0160'},
        {0x93, u'\u201C'},
        {0x9F, u'\u0178'},
        {0xE4, u'\u00E4'},
        // The five undefined bytes stay C1 controls of the same value.
        {0x81, 0x81},
        {0x8D, 0x8D},
        {0x8F, 0x8F},
        {0x90, 0x90},
        {0x9D, 0x9D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode);
        // No case expects 0, so a call that returned true without storing a byte would fail the
        // comparison.
        unsigned char back = 0;
        ASSERT_TRUE(UnicodeToCp1252(c.unicode, back));
        EXPECT_EQ(back, c.byte);
    }
    unsigned char b;
    EXPECT_FALSE(UnicodeToCp1252(0x0080, b));  // C1 control whose byte is the euro sign
    EXPECT_FALSE(UnicodeToCp1252(0x4E2D, b));
}

TEST(Codepage, SubstitutesOneByteForEachUnrepresentableCharacter) {
    // A CJK character and an emoji (a surrogate pair) each become one byte, so
    // columns keep matching characters.
    EXPECT_EQ(EncodeCp1252(u"a\u4E2Db\U0001F600c\u20AC", '#'), QByteArray("a#b#c\x80"));
    const QByteArray utf8 = QStringLiteral("a\u4E2Db\U0001F600c").toUtf8();
    char out[32];
    // The returned count sets the string's length, so no terminating NUL is needed in out.
    EXPECT_EQ(std::string(out, Utf8ToCp1252(utf8.constData(), size_t(utf8.size()), out, '#')),
              "a#b#c");
    // A broken sequence passes through byte by byte.
    const char broken[] = "x\xC3(y\xE2\x82";
    EXPECT_EQ(std::string(out, Utf8ToCp1252(broken, sizeof broken - 1, out, '#')),
              std::string(broken));

    // Where each character starts in the UTF-8, and the end after the last one.
    int offsets[32];
    ASSERT_EQ(Utf8ToCp1252(utf8.constData(), size_t(utf8.size()), out, '#', offsets), 5u);
    // The three-byte character at 1 puts b at 4, and the four-byte emoji at 5 puts c at 9. The end
    // offset 10 is a sixth entry for five characters, so the array needs one slot more than the
    // output.
    EXPECT_EQ(std::vector<int>(offsets, offsets + 6), (std::vector<int>{0, 1, 4, 5, 9, 10}));
    ASSERT_EQ(Utf8ToCp1252(broken, sizeof broken - 1, out, '#', offsets), 6u);
    EXPECT_EQ(std::vector<int>(offsets, offsets + 7), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(Codepage, CaseMappingFollowsWindows) {
    struct Case {
        unsigned char lower, upper;
    };
    // The distance between partners varies: 0x20 for 0xE4 and 0xC4, 0x10 for 0x9A and 0x8A, 0x60
    // for 0xFF and 0x9F. Flipping one fixed bit cannot satisfy the table.
    const Case pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xE4, 0xC4}, {0xFE, 0xDE},
                          {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const Case& c : pairs) {
        SCOPED_TRACE(int(c.lower));
        EXPECT_EQ(Cp1252Upper(c.lower), c.upper);
        EXPECT_EQ(Cp1252Lower(c.upper), c.lower);
    }
    // No partner: division/multiplication signs, sharp s, micro, digits.
    for (int i : {0xF7, 0xD7, 0xDF, 0xB5, int('5'), int('[')}) {
        const auto b = static_cast<unsigned char>(i);
        EXPECT_EQ(Cp1252Upper(b), b) << int(b);
        EXPECT_EQ(Cp1252Lower(b), b) << int(b);
    }
}

TEST(Codepage, AsciiCheckSeesAHighBitAnywhere) {
    std::string line(37, 'x');
    EXPECT_TRUE(IsAscii(line.data(), line.size()));
    // With 37 bytes, these positions cover both sides of an eight-byte boundary, the end of the
    // first 32 bytes and the last byte of the five left over.
    for (size_t pos : {size_t(0), size_t(7), size_t(8), size_t(31), size_t(36)}) {
        std::string s = line;
        s[pos] = '\xA0';
        EXPECT_FALSE(IsAscii(s.data(), s.size())) << pos;
    }
    EXPECT_TRUE(IsAscii(nullptr, 0));
}

TEST(Codepage, Utf8Validation) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA4", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"abcdefgh\xE4", false},      // 1252 umlaut after an ASCII block
        {"\x80", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes, std::strlen(c.bytes)), c.valid) << c.bytes;
}
