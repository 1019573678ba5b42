// Faithful Quake 3 to Half-Life: texture names, the judgement of blocks and brushes, and whole
// conversions of small maps.
#include "hl_texture_names.h"
#include "q3_blocks.h"
#include "tool_textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* RoleName(TextureRole role) {
    static const char* const kNames[] = {"Ordinary", "Liquid", "Sky",  "Origin", "Trigger",
                                         "Clip",     "Hint",   "Skip", "Null",   "Volume"};
    return kNames[static_cast<int>(role)];
}

TEST(HalfLifeTextureNames, GivesEachShaderANameTheCompilerTakesAsItIs) {
    const struct {
        const char* shader;
        const char* name;
        TextureRole role;
        bool renamed;
    } cases[] = {
        {"base_wall/concrete", "concrete", TextureRole::Ordinary, false},
        {"textures/gothic_block/blocks18c_3", "blocks18c_3", TextureRole::Ordinary, false},
        {"common/caulk", "NULL", TextureRole::Null, false},
        {"common/clip", "CLIP", TextureRole::Clip, false},
        {"COMMON/TRIGGER", "AAATRIGGER", TextureRole::Trigger, false},
        {"common/origin", "ORIGIN", TextureRole::Origin, false},
        {"common/hint", "HINT", TextureRole::Hint, false},
        {"common/skip", "SKIP", TextureRole::Skip, false},
        {"common/hintskip", "SKIP", TextureRole::Skip, false},
        {"common/full_clip", "NULL", TextureRole::Null, false},
        {"common/weapclip", "NULL", TextureRole::Null, false},
        {"common/metalclip", "CLIP", TextureRole::Clip, false},
        {"common/nodraw", "NULL", TextureRole::Volume, false},
        {"common/lightgrid", "NULL", TextureRole::Volume, false},
        {"common/areaportal", "NULL", TextureRole::Volume, false},
        {"common-trem/nobuild", "NULL", TextureRole::Volume, false},
        {"perseus/fog", "NULL", TextureRole::Volume, false},
        {"sfx/fog_timdm1", "NULL", TextureRole::Volume, false},
        {"skies/nitesky", "SKY", TextureRole::Sky, false},
        {"skies/toxicskytim_dm5", "SKY", TextureRole::Sky, false},
        {"mymap/SKY_night", "SKY", TextureRole::Sky, false},
        // 15 characters at most; names that would cut alike are told apart
        {"unv/test-grayscale8-alpha1_blend", "test-grayscale8", TextureRole::Ordinary, true},
        {"unv/test-grayscale8-alpha1_alpha", "test-grayscal_2", TextureRole::Ordinary, true},
        {"unv/test-grayscale8-alpha8_alpha", "test-grayscal_3", TextureRole::Ordinary, true},
        {"base_trim/yellow_rustbx128", "yellow_rustbx12", TextureRole::Ordinary, true},
        // the same name in another folder, or in other letters, is another texture
        {"other_wall/CONCRETE", "CONCRETE_2", TextureRole::Ordinary, true},
        // no accidental tool or special meaning
        {"base/clipboard", "xclipboard", TextureRole::Ordinary, true},
        {"base/null_metal", "xnull_metal", TextureRole::Ordinary, true},
        {"base/water_stain", "xwater_stain", TextureRole::Ordinary, true},
        {"base/origin_mark", "xorigin_mark", TextureRole::Ordinary, true},
        {"base/hints", "xhints", TextureRole::Ordinary, true},
        {"base/@glass", "x@glass", TextureRole::Ordinary, true},
        {"base/*lava", "x*lava", TextureRole::Ordinary, true},
        {"base/%bright", "x%bright", TextureRole::Ordinary, true},
        {"base/b!lava", "xb!lava", TextureRole::Ordinary, true},
        {"base/x_rad5", "xx_rad5", TextureRole::Ordinary, true},
        {"base/door_hidden", "door_hidden_2", TextureRole::Ordinary, true},
        {"base/contentwall", "xcontentwall", TextureRole::Ordinary, true},
        {"base/xclipboard", "xclipboard_2", TextureRole::Ordinary, true},
        // names a Half-Life map gave keep their meaning there
        {"halflife/!waterblue", "!waterblue", TextureRole::Liquid, false},
        {"halflife/{grate1", "{grate1", TextureRole::Ordinary, false},
        {"halflife/+0~light3a", "+0~light3a", TextureRole::Ordinary, false},
        {"base/", "unnamed", TextureRole::Ordinary, true},
    };
    HalfLifeNames names;
    for (const auto& c : cases) {
        const ShaderLookup lookup = LookUpShader(names, c.shader);
        EXPECT_TRUE(lookup.added) << c.shader;
        EXPECT_EQ(lookup.shader->name->text, c.name) << c.shader;
        EXPECT_STREQ(RoleName(lookup.shader->role), RoleName(c.role)) << c.shader;
        EXPECT_EQ(lookup.renamed, c.renamed) << c.shader;
        EXPECT_LE(lookup.shader->name->text.size(), 15u) << c.shader;
    }
    // Seen again, in any letters, a shader keeps its name and is not new.
    for (const auto& c : cases) {
        std::string upper = c.shader;
        for (char& ch : upper)
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        const ShaderLookup lookup = LookUpShader(names, upper);
        EXPECT_FALSE(lookup.added) << upper;
        EXPECT_EQ(lookup.shader->name->text, c.name) << upper;
    }
    EXPECT_EQ(&NullTexture(names), LookUpShader(names, "common/caulk").shader->name);
}

TEST(HalfLifeTextureNames, NamesWrittenAreCountedOnce) {
    HalfLifeNames names;
    HalfLifeNames::Name& concrete = *LookUpShader(names, "base_wall/concrete").shader->name;
    EXPECT_TRUE(MarkWritten(concrete));
    EXPECT_FALSE(MarkWritten(concrete));
    // Two shaders that are both NULL write one name.
    EXPECT_TRUE(MarkWritten(*LookUpShader(names, "common/caulk").shader->name));
    EXPECT_FALSE(MarkWritten(*LookUpShader(names, "common/nodraw").shader->name));
}

TEST(HalfLifeTextureNames, MeaningsTheCompilerReadsIntoNames) {
    for (const char* name :
         {"SKY",       "sky_blue",  "CLIP",       "cliphull2",    "NULL",      "nullnoclip",  "ORIGIN",
          "HINT",      "SKIP",      "BEVEL",      "contentwater", "env_sky2",  "boundingbox", "translucent1",
          "splitface", "solidhint", "AAATRIGGER", "water1",       "laser_red", "scrollleft",  "!water",
          "*lava",     "@glass",    "{fence",     "+0button",     "-0floor",   "%5light",     "a!lava",
          "b!slime",   "t_rad3",    "door_HIDDEN"})
        EXPECT_TRUE(HasHalfLifeMeaning(name)) << name;
    for (const char* name : {"concrete", "xclip", "blocks18c_3", "s", "", "hidden_door", "rad", "ab_rad"})
        EXPECT_FALSE(HasHalfLifeMeaning(name)) << name;
}

TEST(ToolTextures, Quake3VolumeShaders) {
    for (const char* name : {"common/nodraw", "COMMON/LIGHTGRID", "common/areaportal", "common/botclip",
                             "common-trem/nohumanbuild"})
        EXPECT_TRUE(IsQuake3VolumeShader(name)) << name;
    for (const char* name : {"common/caulk", "common/clip", "common/nodraw2", "nodraw", "base_wall/concrete"})
        EXPECT_FALSE(IsQuake3VolumeShader(name)) << name;
}

// --- blocks -----------------------------------------------------------------------------------

HeldBlock Block(const std::vector<std::string>& lines) {
    HeldBlock block;
    unsigned long long number = 1;
    for (const std::string& line : lines)
        HoldLine(block, MapLine{line.data(), line.size()}, number++);
    return block;
}

TEST(Q3Blocks, KindByTheFirstLineAfterTheBrace) {
    const std::string face = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) t 0 0 0 1 1\n";
    EXPECT_EQ(KindOfBlock(Block({"{\n", face, "}\n"})), BlockKind::Brush);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "// a comment\n", "\n", "\t" + face, "}\n"})), BlockKind::Brush);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "brushDef\n", "{\n", "}\n", "}\n"})), BlockKind::BrushDef);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "patchDef2\n", "{\n", "}\n", "}\n"})), BlockKind::Patch);
    EXPECT_EQ(KindOfBlock(Block({"{\n", " patchDef3 \r\n", "}\n"})), BlockKind::Patch);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "terrainDef\n", "}\n"})), BlockKind::Unknown);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "{\n", "}\n", "}\n"})), BlockKind::Unknown);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "}\n"})), BlockKind::Unknown);
    HeldBlock big = Block({"{\n", face});
    HoldLine(big, MapLine{std::string(HeldBlock::kMaxBlockBytes, ' ').data(), HeldBlock::kMaxBlockBytes}, 3);
    EXPECT_EQ(KindOfBlock(big), BlockKind::OverCap);
}

TEST(Q3Blocks, PlanBrushGivesEachBrushContentsTheCompilerTakes) {
    using R = TextureRole;
    constexpr BrushPlace kWorld = BrushPlace::World, kEntity = BrushPlace::Entity;
    const struct {
        std::vector<R> roles;
        BrushPlace place;
        bool detail;
        BrushFate fate;
        bool fixed, skyNulled;
        std::vector<R> after;
    } cases[] = {
        {{R::Ordinary, R::Ordinary, R::Null}, kWorld, false, BrushFate::Kept, false, false, {}},
        // nodraw faces of a kept brush are written NULL; a brush of them alone is dropped
        {{R::Ordinary, R::Volume, R::Volume},
         kWorld,
         false,
         BrushFate::Kept,
         false,
         false,
         {R::Ordinary, R::Null, R::Null}},
        {{R::Volume, R::Volume, R::Volume}, kEntity, false, BrushFate::VolumeDropped, false, false, {}},
        {{R::Null, R::Volume}, kWorld, false, BrushFate::Kept, false, false, {R::Null, R::Null}},
        // the solid faces decide; tool faces beside them become NULL
        {{R::Clip, R::Ordinary, R::Hint, R::Trigger},
         kWorld,
         false,
         BrushFate::Kept,
         true,
         false,
         {R::Null, R::Ordinary, R::Null, R::Null}},
        {{R::Ordinary, R::Sky}, kEntity, false, BrushFate::Kept, false, false, {}},
        {{R::Liquid, R::Sky, R::Null}, kWorld, false, BrushFate::Kept, false, false, {}},
        {{R::Hint, R::Skip, R::Skip}, kWorld, false, BrushFate::Kept, false, false, {}},
        {{R::Clip, R::Skip, R::Volume},
         kWorld,
         false,
         BrushFate::Kept,
         false,
         false,
         {R::Clip, R::Skip, R::Null}},
        {{R::Hint, R::Sky}, kWorld, false, BrushFate::Kept, true, false, {R::Null, R::Sky}},
        {{R::Origin, R::Trigger}, kEntity, false, BrushFate::Kept, true, false, {R::Origin, R::Null}},
        // an ORIGIN brush sets no origin in the world; a sky brush cannot be in an entity
        {{R::Origin, R::Origin}, kWorld, false, BrushFate::OriginDropped, false, false, {}},
        {{R::Origin, R::Origin}, kEntity, false, BrushFate::Kept, false, false, {}},
        {{R::Sky, R::Null, R::Volume},
         kEntity,
         false,
         BrushFate::Kept,
         false,
         true,
         {R::Null, R::Null, R::Null}},
        {{R::Sky, R::Null}, kWorld, false, BrushFate::Kept, false, false, {}},
        // detail brushes of the world go to func_detail, but not those Half-Life keeps structural
        {{R::Ordinary, R::Null}, kWorld, true, BrushFate::Detail, false, false, {}},
        {{R::Null, R::Null}, kWorld, true, BrushFate::Detail, false, false, {}},
        {{R::Clip, R::Clip}, kWorld, true, BrushFate::Detail, false, false, {}},
        {{R::Ordinary, R::Null}, kEntity, true, BrushFate::Kept, false, false, {}},
        {{R::Sky, R::Sky}, kWorld, true, BrushFate::Kept, false, false, {}},
        {{R::Hint, R::Skip}, kWorld, true, BrushFate::Kept, false, false, {}},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::vector<R> roles = c.roles;
        const BrushPlan plan = PlanBrush(roles.data(), roles.size(), c.place, c.detail);
        EXPECT_EQ(plan.fate, c.fate) << "case " << index;
        EXPECT_EQ(plan.contentsFixed, c.fixed) << "case " << index;
        EXPECT_EQ(plan.skyNulled, c.skyNulled) << "case " << index;
        if (plan.fate == BrushFate::Kept || plan.fate == BrushFate::Detail) {
            const std::vector<R>& after = c.after.empty() ? c.roles : c.after;
            for (std::size_t i = 0; i < roles.size(); ++i)
                EXPECT_STREQ(RoleName(roles[i]), RoleName(after[i])) << "case " << index << " face " << i;
        }
        ++index;
    }
}

} // namespace
