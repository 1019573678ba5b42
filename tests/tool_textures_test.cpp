/*
 * Tests the two lookups between Half-Life tool texture names and Quake 3 tool shader paths: known
 * names map both ways in any letter case, near-miss or empty names give nullptr, and "bevel"
 * shares caulk with "NULL".
 */
#include "tool_textures.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>

namespace {

TEST(ToolTextures, MapBothWaysIgnoringCase) {
    const struct {
        const char* halfLife;
        const char* quake3;
    } cases[] = {
        {"CLIP", "common/clip"},  {"aaatrigger", "common/trigger"}, {"Origin", "common/origin"},
        {"NULL", "common/caulk"}, {"hint", "common/hint"},          {"SKIP", "common/skip"},
        {"Sky", "skies/sky"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Quake3ToolShader(c.halfLife), nullptr) << c.halfLife;
        EXPECT_EQ(std::string(Quake3ToolShader(c.halfLife)), c.quake3);
        // Uppercasing the Quake 3 path tests that the reverse lookup ignores case, and the round
        // trip compares shaders rather than names, so the returned Half-Life spelling need not
        // match the input.
        std::string upper = c.quake3;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        ASSERT_NE(HalfLifeToolTexture(upper), nullptr) << upper;
        EXPECT_EQ(Quake3ToolShader(HalfLifeToolTexture(upper)), std::string(c.quake3));
    }
}

TEST(ToolTextures, OtherNamesAreNoTools) {
    // Prefixes, extensions, empty strings and names from the other side all fail, so only whole
    // known names match.
    for (const char* name : {"CLIPPER", "CLI", "", "c1a0_floor", "common/caulk2", "clip"})
        EXPECT_EQ(HalfLifeToolTexture(name), nullptr) << name;
    for (const char* name : {"CLIPPER", "", "common/clip", "NULLX"})
        EXPECT_EQ(Quake3ToolShader(name), nullptr) << name;
}

TEST(ToolTextures, BevelIsCaulkAsNullIs) {
    ASSERT_NE(Quake3ToolShader("bevel"), nullptr);
    EXPECT_EQ(std::string(Quake3ToolShader("bevel")), "common/caulk");
    EXPECT_EQ(std::string(HalfLifeToolTexture("common/caulk")), "NULL") << "caulk maps back to NULL";
}

} // namespace
