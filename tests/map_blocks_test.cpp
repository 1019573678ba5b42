/*
 * Tests the map line classifier, the capped holding of block lines, and the face-line readers.
 * ClassifyLine keeps its nesting state in a MapBlocks between calls, so each test feeds lines in a
 * fixed order and checks every kind and the final depth. The face tests walk a FaceCursor through
 * points, tokens and marks; each number keeps both its source text and its double value. A random
 * test holds the quick short-number path to std::from_chars, bit for bit.
 */
#include "face_text.h"
#include "map_blocks.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include <string>
#include <system_error>
#include <vector>

namespace {

// The MapLine points into the string's own buffer, so the string must outlive it; callers
// therefore keep a named string rather than passing a temporary.
MapLine Line(const std::string& text) {
    return MapLine{text.data(), text.size()};
}

// A brace alone on its line, with blanks or a carriage return around it, opens or closes an entity
// at depth zero and a block inside one. Braces nested deeper, as in patchDef2, are plain block
// lines. A brace outside every entity, or one followed by other text, is Other.
TEST(MapBlocks, FollowsEntitiesBlocksAndNestedBraces) {
    const struct {
        const char* line;
        LineKind kind;
    } lines[] = {
        {"// entity 0\n", LineKind::Other},
        {"{\n", LineKind::EntityStart},
        {"\"classname\" \"worldspawn\"\n", LineKind::Key},
        {"\t{ \r\n", LineKind::BlockStart},
        {"( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t 0 0 0 1 1 0 0 0\n", LineKind::BlockLine},
        {"}\n", LineKind::BlockEnd},
        {"{\n", LineKind::BlockStart},
        {"patchDef2\n", LineKind::BlockLine},
        {"{\n", LineKind::BlockLine},
        {"( 3 3 0 0 0 )\n", LineKind::BlockLine},
        {"}\n", LineKind::BlockLine},
        {"}\n", LineKind::BlockEnd},
        {"\"after\" \"blocks\"\n", LineKind::Key},
        {"}", LineKind::EntityEnd},
        {"}\n", LineKind::Other}, // a stray brace outside every entity
        {"{ // not a brace alone\n", LineKind::Other},
    };
    MapBlocks blocks;
    // Each line's kind depends on those before it, so the array order is part of the test.
    for (const auto& l : lines) {
        const std::string text = l.line;
        EXPECT_EQ(ClassifyLine(blocks, Line(text)), l.kind) << text;
    }
    // Ending at zero shows the stray closing brace after the entity did not push the depth below
    // zero.
    EXPECT_EQ(blocks.depth, 0);
}

// Each held line keeps its own number alongside its bytes. Once a line would take the total past
// kMaxBlockBytes, the block drops everything it held and refuses later lines until ClearBlock
// resets it.
TEST(MapBlocks, HeldBlockKeepsLinesUpToItsCap) {
    HeldBlock block;
    const std::string face = "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) t\n";
    HoldLine(block, Line("{\n"), 7);
    HoldLine(block, Line(face), 8);
    ASSERT_EQ(block.lines.size(), 2u);
    EXPECT_EQ(std::string(HeldLine(block, 1).text, HeldLine(block, 1).length), face);
    EXPECT_EQ(block.lines[1].number, 8u);
    EXPECT_FALSE(block.overflowed);

    // Alone this line just fits the cap, but after the two held lines the total passes it.
    const std::string big(HeldBlock::kMaxBlockBytes, 'x');
    HoldLine(block, Line(big), 9);
    EXPECT_TRUE(block.overflowed);
    EXPECT_TRUE(block.lines.empty());
    HoldLine(block, Line(face), 10);
    EXPECT_TRUE(block.lines.empty()) << "an overflowed block keeps nothing more";

    ClearBlock(block);
    EXPECT_FALSE(block.overflowed);
    HoldLine(block, Line(face), 11);
    EXPECT_EQ(block.lines.size(), 1u);
}

// Points may touch their parentheses or have no space between triples. Each FaceNumber keeps its
// exact text, so "-2.50" stays as written while its value is -2.5.
TEST(FaceText, ReadsPointsWithTheirOwnTexts) {
    const std::string line = "(1 -2.50 3e1)( +4 .5 6. ) ( 7 8 9 )  tex [ 1 0 0 0 ]";
    FaceCursor cursor{line.data(), line.data() + line.size()};
    FaceNumber points[9];
    ASSERT_TRUE(ReadFacePoints(cursor, points));
    const char* texts[9] = {"1", "-2.50", "3e1", "+4", ".5", "6.", "7", "8", "9"};
    const double values[9] = {1, -2.5, 30, 4, 0.5, 6, 7, 8, 9};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(points[i].text, texts[i]);
        EXPECT_EQ(points[i].value, values[i]);
    }
    std::string_view texture;
    ASSERT_TRUE(ReadToken(cursor, texture));
    EXPECT_EQ(texture, "tex");
    EXPECT_TRUE(ReadMark(cursor, '['));
    // The next mark after '[' is not ']', so this read fails and the cursor still has text left.
    EXPECT_FALSE(ReadMark(cursor, ']'));
    EXPECT_FALSE(AtEnd(cursor));
}

// The exponent with no digits is taken as part of "1e". Numbers too large saturate to the largest
// finite single rather than infinity, and numbers too small become a zero that keeps the sign.
TEST(FaceText, NumbersKeepDoublePrecisionAndEveryRange) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0.1}, {"-1234.5678901234", -1234.5678901234}, {"1e", 1},
        {"-0", -0.0}, {"1e999", 3.4028234663852886e38},       {"-1e-999", -0.0},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        FaceCursor cursor{text.data(), text.data() + text.size()};
        FaceNumber number;
        ASSERT_TRUE(ReadNumber(cursor, number)) << c.text;
        EXPECT_EQ(number.value, c.value) << c.text;
        // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign of zero is checked on its own.
        EXPECT_EQ(std::signbit(number.value), std::signbit(c.value)) << c.text;
        EXPECT_TRUE(AtEnd(cursor)) << c.text;
    }
}

// Short triples, a missing third number, a word in a number's place and empty text all fail, and
// each failure must leave the cursor where it started.
TEST(FaceText, IncompleteFacesAreNotRead) {
    for (const char* text : {"( 0 0 0 ) ( 1 0 0 )", "( 0 0 0 ) ( 1 0 0 ) ( 0 1 )", "(brush)",
                             "( 0 0 0 ) ( 1 0 x ) ( 0 1 0 )", ""}) {
        const std::string line = text;
        FaceCursor cursor{line.data(), line.data() + line.size()};
        FaceNumber points[9];
        EXPECT_FALSE(ReadFacePoints(cursor, points)) << text;
        EXPECT_EQ(cursor.at, line.data()) << "a failed read leaves the cursor";
    }
}

// Plain means an optional minus, digits on both sides of any point, and an exponent with digits; a
// plus sign, a bare leading or trailing point, a dangling exponent and hex are all rejected.
TEST(FaceText, PlainNumbersAreTheOnesEveryReaderTakes) {
    for (const char* plain : {"0", "-12", "12.5", "-0.125", "1e5", "1.5E-3", "2e+2"})
        EXPECT_TRUE(IsPlainNumber(plain)) << plain;
    for (const char* other : {"+5", ".5", "5.", "1e", "1e+", "-", "", "1.2.3", "0x10"})
        EXPECT_FALSE(IsPlainNumber(other)) << other;
}

TEST(FaceText, ShortNumbersReadAsTheStandardReaderReadsThem) {
    // Short numbers take a quicker path than the standard reader; both must give the same double
    // and take the same bytes, whatever follows the number.
    std::mt19937 random(11);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    // Each text has an optional minus, up to nine integer digits, usually a fraction, and
    // sometimes an exponent. Half the time the rest of a face line follows, to check that the
    // reader stops where the number ends.
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        text += digits(static_cast<int>(random() % 10));
        if (random() % 3 != 0)
            text += "." + digits(static_cast<int>(random() % 10));
        if (random() % 5 == 0)
            text += std::string(random() % 2 ? "e" : "E") + (random() % 2 ? "-" : "") +
                    digits(static_cast<int>(1 + random() % 3));
        const std::size_t length = text.size();
        text += random() % 2 ? " ) ( 1 2 3 )" : "";
        FaceCursor cursor{text.data(), text.data() + text.size()};
        FaceNumber number;
        double expected = 0;
        // std::from_chars over just the number's bytes is the reference; texts it rejects or does
        // not fully take carry no digits worth comparing.
        const auto read = std::from_chars(text.data(), text.data() + length, expected);
        if (read.ec != std::errc() || read.ptr != text.data() + length) {
            continue; // no digits: no number for either reader
        }
        ASSERT_TRUE(ReadNumber(cursor, number)) << text;
        EXPECT_EQ(number.text, text.substr(0, length));
        EXPECT_EQ(number.plain, IsPlainNumber(number.text)) << text;
        // Comparing bytes rather than values also catches a zero read with the wrong sign.
        EXPECT_EQ(std::memcmp(&number.value, &expected, sizeof expected), 0)
            << text << ": " << number.value << " against " << expected;
    }
}

} // namespace
