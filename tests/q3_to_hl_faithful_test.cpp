// Faithful Quake 3 to Half-Life: texture names, the judgement of blocks and brushes, and whole
// conversions of small maps.
#include "convert.h"
#include "face_text.h"
#include "hl_texture_names.h"
#include "numbers.h"
#include "projection.h"
#include "q3_blocks.h"
#include "test_files.h"
#include "tool_textures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns a role into its printed name so that a failed EXPECT_STREQ shows words rather than a
// number. The array is indexed by the enum's value, so it must list the roles in the enum's order
// and grow with it.
const char* RoleName(TextureRole role) {
    static const char* const kNames[] = {"Ordinary", "Liquid", "Sky",  "Origin", "Trigger",
                                         "Clip",     "Hint",   "Skip", "Null",   "Volume"};
    return kNames[static_cast<int>(role)];
}

// Each case gives a Quake 3 shader, the Half-Life texture name it must get, its role, and whether
// the lookup reports it as renamed. Renamed marks a name that is not simply the shader's last part
// as written.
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
        {"skies/sky", "SKY", TextureRole::Sky, false}, // the shader Half-Life's SKY becomes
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
    // One name table serves every case, so the cases depend on their order. "other_wall/CONCRETE"
    // gets "CONCRETE_2" only because "base_wall/concrete" took "concrete" first. "base/xclipboard"
    // gets "xclipboard_2" because "base/clipboard" already became "xclipboard". Moving or removing
    // a case changes the names expected after it.
    HalfLifeNames names;
    for (const auto& c : cases) {
        const ShaderLookup lookup = LookUpShader(names, c.shader);
        // The shaders in the list are distinct even ignoring case, so each first lookup must add
        // an entry.
        EXPECT_TRUE(lookup.added) << c.shader;
        EXPECT_EQ(lookup.shader->name->text, c.name) << c.shader;
        EXPECT_STREQ(RoleName(lookup.shader->role), RoleName(c.role)) << c.shader;
        EXPECT_EQ(lookup.renamed, c.renamed) << c.shader;
        // Holds the 15-character limit for every case. This includes cut names such as
        // "yellow_rustbx12", cut from the 16 characters of "yellow_rustbx128".
        EXPECT_LE(lookup.shader->name->text.size(), 15u) << c.shader;
    }
    // Seen again, in any letters, a shader keeps its name and is not new.
    for (const auto& c : cases) {
        // Upper-casing ASCII by hand keeps the test free of the locale. Punctuation such as '!',
        // '{', '+' and '/' is left as it is.
        std::string upper = c.shader;
        for (char& ch : upper)
            ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
        const ShaderLookup lookup = LookUpShader(names, upper);
        // Shaders are matched without regard to case. The upper-cased text finds the entry added
        // in the first loop, so nothing new is added and the name is unchanged.
        EXPECT_FALSE(lookup.added) << upper;
        EXPECT_EQ(lookup.shader->name->text, c.name) << upper;
    }
    // Compares addresses. Caulk's name must be the very Name object NullTexture returns, not an
    // equal copy. Sharing that object is what lets two NULL shaders count as one written name in
    // the next test.
    EXPECT_EQ(&NullTexture(names), LookUpShader(names, "common/caulk").shader->name);
}

// MarkWritten returns true only the first time a given Name object is marked. Callers can
// therefore count distinct names written rather than faces.
TEST(HalfLifeTextureNames, NamesWrittenAreCountedOnce) {
    HalfLifeNames names;
    HalfLifeNames::Name& concrete = *LookUpShader(names, "base_wall/concrete").shader->name;
    EXPECT_TRUE(MarkWritten(concrete));
    EXPECT_FALSE(MarkWritten(concrete));
    // Two shaders that are both NULL write one name.
    EXPECT_TRUE(MarkWritten(*LookUpShader(names, "common/caulk").shader->name));
    // nodraw resolves to the same NULL Name object as caulk, which the line above already marked,
    // so this returns false.
    EXPECT_FALSE(MarkWritten(*LookUpShader(names, "common/nodraw").shader->name));
}

// The lists set near misses side by side. "t_rad3", "a!lava" and "door_HIDDEN" have a meaning,
// while "rad", "ab_rad", "hidden_door" and "xclip" do not. So the meaning depends on where the
// marked text sits in the name, not only on whether it appears.
TEST(HalfLifeTextureNames, MeaningsTheCompilerReadsIntoNames) {
    for (const char* name :
         {"SKY",       "sky_blue",  "CLIP",       "cliphull2",    "NULL",      "nullnoclip",  "ORIGIN",
          "HINT",      "SKIP",      "BEVEL",      "contentwater", "env_sky2",  "boundingbox", "translucent1",
          "splitface", "solidhint", "AAATRIGGER", "water1",       "laser_red", "scrollleft",  "!water",
          "*lava",     "@glass",    "{fence",     "+0button",     "-0floor",   "%5light",     "a!lava",
          "b!slime",   "t_rad3",    "door_HIDDEN"})
        EXPECT_TRUE(HasHalfLifeMeaning(name)) << name;
    // The empty name and a single letter must also carry no meaning.
    for (const char* name : {"concrete", "xclip", "blocks18c_3", "s", "", "hidden_door", "rad", "ab_rad"})
        EXPECT_FALSE(HasHalfLifeMeaning(name)) << name;
}

// Volume shaders are matched as whole names without regard to case. "COMMON/LIGHTGRID" counts, but
// "common/nodraw2" and a bare "nodraw" without its folder do not.
TEST(ToolTextures, Quake3VolumeShaders) {
    for (const char* name : {"common/nodraw", "COMMON/LIGHTGRID", "common/areaportal", "common/botclip",
                             "common-trem/nohumanbuild"})
        EXPECT_TRUE(IsQuake3VolumeShader(name)) << name;
    for (const char* name : {"common/caulk", "common/clip", "common/nodraw2", "nodraw", "base_wall/concrete"})
        EXPECT_FALSE(IsQuake3VolumeShader(name)) << name;
    // q3map2 makes a brush with one of these detail
    for (const char* name :
         {"common/nodraw", "common/clip", "common/weapclip", "common/trigger", "common/hint"})
        EXPECT_TRUE(IsQuake3TranslucentTool(name)) << name;
    // Caulk, full_clip and the sky shaders are outside the detail-making set, unlike the tool
    // shaders checked just above.
    for (const char* name :
         {"common/caulk", "common/full_clip", "base_wall/concrete", "skies/nitesky", "skies/sky"})
        EXPECT_FALSE(IsQuake3TranslucentTool(name)) << name;
}

// ReadNumber reads short decimals on a quick path of its own: it must give the value from_chars
// gives, bit for bit, and take the same text.
TEST(FaceText, ShortDecimalsReadAsTheNearestDouble) {
    // Hand-picked edges: signed zeros, a point at either end of the digits, and integers of 15 and
    // 16 digits. They also include exponents and texts with trailing junk ("12.5.3", "7)", "3x")
    // whose number ends before the junk.
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "+0",
                                      "0.0",
                                      "-0.0",
                                      ".5",
                                      "-.5",
                                      "5.",
                                      "+.25",
                                      "0.1",
                                      "-12.34",
                                      "808.375",
                                      "127.9999923706",
                                      "123456789012345",
                                      "1234567890123456",
                                      "0.000000000000001",
                                      "4095.99999999999",
                                      "1e5",
                                      "-2.5E-3",
                                      "12.5.3",
                                      "7)",
                                      "3x"};
    // A fixed seed makes the 20000 random texts the same on every run, so a failure can be
    // reproduced.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        // About one text in three gets a minus sign.
        std::string text = random() % 3 == 0 ? "-" : "";
        // Up to 8 whole digits and up to 9 decimals, so a random text has at most 17 digits.
        const int whole = static_cast<int>(random() % 9), decimals = static_cast<int>(random() % 10);
        for (int d = 0; d < whole; ++d)
            text += static_cast<char>('0' + random() % 10);
        // A point goes in whenever there are decimals or no whole digits, and at least one digit
        // always follows it. No text is therefore empty, a lone "." or a lone "-". With whole 0
        // and decimals 0 the text looks like ".7" or "-.7".
        if (decimals > 0 || whole == 0) {
            text += '.';
            for (int d = 0; d < std::max(decimals, 1); ++d)
                text += static_cast<char>('0' + random() % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        FaceCursor cursor{text.data(), text.data() + text.size()};
        FaceNumber number;
        // Every text starts with a number, so ReadNumber must succeed even where junk follows it.
        ASSERT_TRUE(ReadNumber(cursor, number)) << text;
        // The number text: an optional sign, digits with at most one point, an exponent.
        std::size_t end = text[0] == '-' || text[0] == '+' ? 1 : 0;
        // Finds the number's end independently of ReadNumber: an optional sign, then digits with
        // at most one point. For "12.5.3" the scan stops at the second point, so the expected text
        // is "12.5".
        bool point = false;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || (text[end] == '.' && !point))) {
            point = point || text[end] == '.';
            ++end;
        }
        // After an 'e' or 'E', every following digit and sign is taken as the exponent. For
        // "-2.5E-3" find_first_not_of finds nothing and returns npos, which the next line clamps
        // to the text's length.
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E'))
            end = text.find_first_not_of("0123456789-+", end + 1);
        end = std::min(end, text.size());
        EXPECT_EQ(number.text, text.substr(0, end)) << text;
        // std::from_chars does not accept a leading '+', so the plus is skipped; a minus is left
        // for it to read.
        const char* first = text.data() + (text[0] == '+' ? 1 : 0);
        double expected = 0;
        // chars_format::general reads both fixed and exponent forms, matching every text above.
        std::from_chars(first, text.data() + end, expected, std::chars_format::general);
        // Compares bytes, not values, so reading "-0" as +0 fails here where EXPECT_EQ on doubles
        // would pass.
        EXPECT_EQ(std::memcmp(&number.value, &expected, sizeof expected), 0)
            << text << ": " << number.value << " against " << expected;
    }
}

// --- blocks -----------------------------------------------------------------------------------

HeldBlock Block(const std::vector<std::string>& lines) {
    // Feeds the lines to HoldLine in order, numbering them 1, 2, 3 and so on.
    HeldBlock block;
    unsigned long long number = 1;
    for (const std::string& line : lines)
        HoldLine(block, MapLine{line.data(), line.size()}, number++);
    return block;
}

// Blank lines, comment lines and leading whitespace before the first word are passed over.
// "brushDef" and both patch keywords are recognised. Any other word, a nested brace or an empty
// block gives Unknown.
TEST(Q3Blocks, KindByTheFirstLineAfterTheBrace) {
    const std::string face = "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) t 0 0 0 1 1\n";
    EXPECT_EQ(KindOfBlock(Block({"{\n", face, "}\n"})), BlockKind::Brush);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "// a comment\n", "\n", "\t" + face, "}\n"})), BlockKind::Brush);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "brushDef\n", "{\n", "}\n", "}\n"})), BlockKind::BrushDef);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "patchDef2\n", "{\n", "}\n", "}\n"})), BlockKind::Patch);
    // The keyword is still found with spaces around it and a CR LF line end.
    EXPECT_EQ(KindOfBlock(Block({"{\n", " patchDef3 \r\n", "}\n"})), BlockKind::Patch);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "terrainDef\n", "}\n"})), BlockKind::Unknown);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "{\n", "}\n", "}\n"})), BlockKind::Unknown);
    EXPECT_EQ(KindOfBlock(Block({"{\n", "}\n"})), BlockKind::Unknown);
    // The block starts with a valid face line, then takes one line of kMaxBlockBytes spaces. That
    // pushes it past the cap, so OverCap wins over the Brush kind it would otherwise have.
    HeldBlock big = Block({"{\n", face});
    HoldLine(big, MapLine{std::string(HeldBlock::kMaxBlockBytes, ' ').data(), HeldBlock::kMaxBlockBytes}, 3);
    EXPECT_EQ(KindOfBlock(big), BlockKind::OverCap);
}

// Each case gives a brush's face roles, whether it lies in the world or an entity, and whether it
// is detail. It then gives the expected fate, the two flags, and the roles after planning.
TEST(Q3Blocks, PlanBrushGivesEachBrushContentsTheCompilerTakes) {
    using R = TextureRole;
    constexpr BrushPlace kWorld = BrushPlace::World, kEntity = BrushPlace::Entity;
    const struct {
        std::vector<R> roles;
        BrushPlace place;
        bool detail;
        BrushFate fate;
        // The second case turns Volume faces into Null without setting contentsFixed. So the flag
        // is not simply "some role changed"; each case states it separately.
        bool fixed, skyNulled;
        // An empty list means the roles must come out as they went in.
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
        {{R::Ordinary, R::Skip}, kWorld, true, BrushFate::Kept, true, false, {R::Ordinary, R::Null}},
    };
    // Counts the cases so that a failure message names the case by its position in the list.
    int index = 0;
    for (const auto& c : cases) {
        // PlanBrush rewrites the roles in place through the pointer, so it gets a copy and c.roles
        // stays as the input.
        std::vector<R> roles = c.roles;
        const BrushPlan plan = PlanBrush(roles.data(), roles.size(), c.place, c.detail);
        EXPECT_EQ(plan.fate, c.fate) << "case " << index;
        EXPECT_EQ(plan.contentsFixed, c.fixed) << "case " << index;
        EXPECT_EQ(plan.skyNulled, c.skyNulled) << "case " << index;
        // Roles are compared only for brushes that are written; for dropped brushes they are not
        // checked.
        if (plan.fate == BrushFate::Kept || plan.fate == BrushFate::Detail) {
            const std::vector<R>& after = c.after.empty() ? c.roles : c.after;
            for (std::size_t i = 0; i < roles.size(); ++i)
                EXPECT_STREQ(RoleName(roles[i]), RoleName(after[i])) << "case " << index << " face " << i;
        }
        ++index;
    }
}

// --- whole conversions ---------------------------------------------------------------------------

struct Converted {
    // Everything one conversion run leaves behind: the return code, the written map and report
    // read back as bytes, and the counts.
    int result;
    std::string output;
    std::string report;
    ConvertStats stats;
};

// Each call works in a fresh ScratchDir. The map is written to in.map and converted in Faithful
// mode to out.map with a report file beside it, then both files are read back. wadList, when
// given, is the list that replaces the map's own wad key.
Converted ConvertFaithfully(const std::string& map, const char* wadList = nullptr) {
    ScratchDir dir;
    WriteBytes(dir.File("in.map"), map);
    ConvertOptions options;
    options.mode = ConvertMode::Faithful;
    const std::string report = dir.File("report.tsv");
    // The option keeps only a pointer into report, which outlives the conversion call below.
    options.reportPath = report.c_str();
    options.wadList = wadList;
    // Value-initialised, so every count starts at zero before the run fills it in.
    Converted converted{};
    converted.result = ConvertQ3ToHl(dir.File("in.map").c_str(), dir.File("out.map").c_str(),
                                     ProgressTarget{}, &converted.stats, options);
    converted.output = ReadBytes(dir.File("out.map"));
    converted.report = ReadBytes(report);
    return converted;
}

// The text with each line end as CR LF, as the output and the report are written.
std::string Crlf(const std::string& text) {
    // Only LF becomes CR LF, so the expected texts in these tests are written with bare LF.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// Keys go right after the classname and before the brushes. This is the spot where the tests
// expect the run to add its own keys.
std::string World(const std::string& brushes, const std::string& keys = "") {
    return "{\n\"classname\" \"worldspawn\"\n" + keys + brushes + "}\n";
}

// The three points lie on z = 64, a horizontal face used by most brushes here. kWall's points lie
// on x = 64.
const std::string kFloor = "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 )";
const std::string kWall = "( 64 0 0 ) ( 64 1 0 ) ( 64 0 1 )";

TEST(Q3ToHlFaithful, WorldspawnSaysWhatItIs) {
    // The face's texture "base/a" comes out as "a". Its zero shift, zero rotation and unit scales
    // come out as the Valve axes [ 1 0 0 0 ] [ 0 -1 0 0 ] followed by 0 1 1.
    const std::string brush = "{\n" + kFloor + " base/a 0 0 0 1 1 0 0 0\n}\n";
    // "mapversion" before the first brush, once, whatever the map had; later entities lose theirs
    // (the compiler reads it from every entity).
    Converted c = ConvertFaithfully(World(brush, "\"mapversion\" \"510\"\n\"wad\" \"old.wad\"\n") +
                                    "{\n\"classname\" \"info_null\"\n\"mapversion\" \"0\"\n}\n");
    ASSERT_EQ(c.result, CONVERT_OK);
    // The map's "mapversion" "510" becomes "220", placed after the other world keys, while "wad"
    // keeps its place. The info_null loses its own mapversion entirely.
    EXPECT_EQ(c.output,
              Crlf("{\n\"classname\" \"worldspawn\"\n\"wad\" \"old.wad\"\n\"mapversion\" \"220\"\n{\n" +
                   kFloor + " a [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n}\n{\n\"classname\" \"info_null\"\n}\n"));
    // --wad replaces the map's own list; quotes and line ends cannot be in a key, and are left out.
    c = ConvertFaithfully(World(brush, "\"wad\" \"old.wad\"\n\"message\" \"hi\"\n"),
                          "/hl/valve/halflife.wad;\"my.wad\n");
    EXPECT_EQ(c.output, Crlf("{\n\"classname\" \"worldspawn\"\n\"message\" \"hi\"\n\"mapversion\" \"220\"\n"
                             "\"wad\" \"/hl/valve/halflife.wad;my.wad\"\n{\n" +
                             kFloor + " a [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n}\n"));
    // A world without brushes gets the keys before its end.
    c = ConvertFaithfully("{\n\"classname\" \"worldspawn\"\n}\n");
    EXPECT_EQ(c.output, Crlf("{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n"));
}

// Each case puts light and _color keys in, and one "_light" key must come out holding red, green,
// blue and brightness.
TEST(Q3ToHlFaithful, LightsKeepTheirColour) {
    const struct {
        const char* keys;
        const char* light;
    } cases[] = {
        {"\"light\" \"250\"\n\"_color\" \"1 0.5 0\"\n", "255 128 0 250"},
        {"\"_color\" \"0.2 0.4 0.8\"\n\"light\" \"75.5\"\n", "51 102 204 75.5"},
        {"\"_color\" \"255 128 64\"\n", "255 128 64 300"}, // 0-255 components, Quake 3's default value
        {"\"light\" \"120\"\n", "255 255 255 120"},
        {"\"_light\" \"+80\"\n\"_color\" \"0 0 1\"\n", "0 0 255 80"},
        {"\"_color\" \"1.5 -1 0.25\"\n\"light\" \"1\"\n", "2 0 0 1"},
        {"\"light\" \"bright\"\n\"_color\" \"red\"\n", "255 255 255 300"},
    };
    const std::string world = "{\n\"classname\" \"worldspawn\"\n}\n";
    const std::string worldOut = "{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n";
    // Worked numbers: "1 0.5 0" is scaled by 255, and 0.5 gives 127.5, rounded to 128; "0.2 0.4
    // 0.8" gives 51 102 204. The cases with a component above 1 are taken on the 0 to 255 scale,
    // then rounded and clamped: 1.5 gives 2, -1 gives 0 and 0.25 gives 0. A missing or unreadable
    // brightness becomes 300, an unreadable colour becomes white, and "+80" loses its sign.
    for (const auto& c : cases) {
        const std::string keys = c.keys;
        const Converted converted = ConvertFaithfully(world + "{\n\"classname\" \"light\"\n" + keys +
                                                      "\"radius\" \"250\"\n\"origin\" \"0 0 0\"\n}\n");
        EXPECT_EQ(converted.output,
                  Crlf(worldOut + "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n\"_light\" \"" +
                       c.light + "\"\n}\n"))
            << c.keys;
        // One light entity, so exactly one light rewritten.
        EXPECT_EQ(converted.stats.lightsRewritten, 1u) << c.keys;
    }
}

// Reads a Half-Life face line's texture as the compilers read it: each number through a single.
bool ReadValveFace(const std::string& line, ValveTexture& texture) {
    // Reads the three points, the texture name, then [ U axis and offset ] and [ V axis and offset
    // ], then rotation and the two scales. Only the last three reads and the final AtEnd decide
    // the result.
    FaceCursor cursor{line.data(), line.data() + line.size()};
    FaceNumber points[9], n[11];
    std::string_view name;
    if (!ReadFacePoints(cursor, points) || !ReadToken(cursor, name) || !ReadMark(cursor, '['))
        return false;
    for (int i = 0; i < 4; ++i)
        ReadNumber(cursor, n[i]);
    ReadMark(cursor, ']');
    ReadMark(cursor, '[');
    for (int i = 4; i < 8; ++i)
        ReadNumber(cursor, n[i]);
    ReadMark(cursor, ']');
    for (int i = 8; i < 11; ++i)
        if (!ReadNumber(cursor, n[i]))
            return false;
    // Each number is narrowed to float and widened back. The checked coordinates are then those a
    // compiler reading singles computes, not the exact doubles of the written text.
    auto f = [&](int i) { return static_cast<double>(static_cast<float>(n[i].value)); };
    // The field order is U axis, U offset, V axis, V offset, rotation, scale x, scale y.
    texture = ValveTexture{{f(0), f(1), f(2)}, f(3), {f(4), f(5), f(6)}, f(7), f(8), f(9), f(10)};
    return AtEnd(cursor);
}

// Splits on CR LF and keeps, in output order, only the lines that start with '(', which are the
// face lines.
std::vector<std::string> FaceLines(const std::string& output) {
    std::vector<std::string> faces;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find("\r\n", start);
        const std::string line = output.substr(start, end - start);
        if (!line.empty() && line[0] == '(')
            faces.push_back(line);
        // A last line without CR LF is taken whole and ends the loop.
        start = end == std::string::npos ? output.size() : end + 2;
    }
    return faces;
}

// Every point of a Quake 3 face gets from the written Valve 220 axes the texture coordinates
// q3map2 gives it from the Quake projection: faces on each base plane and slanted ones, turned,
// mirrored, scaled and shifted.
TEST(Q3ToHlFaithful, TextureAlignmentIsKeptOnEveryPointOfTheFace) {
    // Eleven planes, each given by three points. They cover both facings of each base plane, and
    // two 45-degree planes where the projection's choice of axis is a tie. Three are slanted, with
    // fractional and large coordinates.
    const Vec3 planes[][3] = {
        {{0, 0, 64}, {0, 1, 64}, {1, 0, 64}},
        {{0, 0, 64}, {1, 0, 64}, {0, 1, 64}}, // floor, ceiling
        {{64, 0, 0}, {64, 1, 0}, {64, 0, 1}},
        {{64, 0, 0}, {64, 0, 1}, {64, 1, 0}}, // x walls
        {{0, -8, 0}, {0, -8, 1}, {1, -8, 0}},
        {{0, -8, 0}, {1, -8, 0}, {0, -8, 1}}, // y walls
        {{0, 0, 0}, {64, 64, 0}, {0, 0, 64}},
        {{0, 0, 0}, {64, 0, 64}, {0, 64, 0}}, // 45 degrees: ties
        {{0, 0, 0}, {64, 0, 24}, {0, 64, 8}},
        {{16, 0, 0}, {0, 16, 40}, {0, 0, 7.5}}, // slanted
        {{-3.25, 7, 1e3}, {100.5, -20, 990}, {4, 2048, 1002}},
    };
    // "1e1" checks that a rotation written with an exponent is read as 10 degrees.
    const char* const rotations[] = {"0", "90", "45", "22.5", "-30", "180", "270", "1e1"};
    // Scales include negatives, which mirror the texture, a zero pair, an uneven pair, and a value
    // with many decimals.
    const char* const scales[][2] = {{"0.5", "0.5"}, {"1", "1"}, {"0.25", "2"},         {"-0.5", "0.5"},
                                     {"-1", "-1"},   {"0", "0"}, {"0.1249599978", "-3"}};
    const char* const shifts[][2] = {{"0", "0"}, {"8", "-16.5"}, {"127.9999923706", "0.333"}};
    std::string brush = "{\n";
    struct Case {
        Vec3 p[3];
        QuakeProjection projection;
    };
    std::vector<Case> cases;
    auto text = [](double v) {
        char digits[64];
        std::snprintf(digits, sizeof digits, "%.17g", v);
        return std::string(digits);
    };
    for (const auto& p : planes)
        for (const char* rotation : rotations)
            for (const auto& scale : scales) {
                // The shift cycles with the case count, so each plane and rotation meets all three
                // shifts across its seven scales. In all, 11 × 8 × 7 = 616 faces go into one
                // brush.
                const auto& shift = shifts[cases.size() % 3];
                for (const Vec3& point : p)
                    brush += "( " + text(point.x) + " " + text(point.y) + " " + text(point.z) + " ) ";
                brush += std::string("base/t ") + shift[0] + " " + shift[1] + " " + rotation + " " +
                         scale[0] + " " + scale[1] + " 0 0 0\n";
                // The expected projection is built from the same texts rounded to float. Expected
                // and written coordinates therefore start from the same single-precision
                // parameters.
                auto single = [](const char* number) {
                    return static_cast<double>(std::strtof(number, nullptr));
                };
                cases.push_back({{p[0], p[1], p[2]},
                                 {single(shift[0]), single(shift[1]), single(rotation), single(scale[0]),
                                  single(scale[1])}});
            }
    const Converted converted = ConvertFaithfully(World(brush + "}\n"));
    const std::vector<std::string> faces = FaceLines(converted.output);
    ASSERT_EQ(faces.size(), cases.size());
    // No face may fall back to an approximate texture.
    EXPECT_EQ(converted.stats.facesApproximated, 0u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ValveTexture written;
        ASSERT_TRUE(ReadValveFace(faces[i], written)) << faces[i];
        const std::optional<FacePlane> plane = FacePlaneFromPoints(c.p[0], c.p[1], c.p[2]);
        ASSERT_TRUE(plane.has_value());
        const Vec3 a = c.p[0], b = c.p[1], d = c.p[2];
        // Each point is a + u(b − a) + v(d − a) for the face's three points, so all lie on its
        // plane. Far values such as 600 and −900 magnify any error in the written axes or offsets.
        for (const double u : {0.0, 1.0, -37.5, 600.0})
            for (const double v : {0.0, 1.0, 250.25, -900.0}) {
                const Vec3 point{a.x + u * (b.x - a.x) + v * (d.x - a.x),
                                 a.y + u * (b.y - a.y) + v * (d.y - a.y),
                                 a.z + u * (b.z - a.z) + v * (d.z - a.z)};
                const TexCoord quake = QuakeTexCoord(c.projection, *plane, point);
                const TexCoord valve = ValveTexCoord(written, point);
                // An absolute 1e-3 plus one part in a million of the coordinates' size. For
                // example, s = 1000 and t = 500 allow 0.001 + 0.0015 = 0.0025.
                const double tolerance = 1e-3 + 1e-6 * (std::fabs(quake.s) + std::fabs(quake.t));
                EXPECT_NEAR(valve.s, quake.s, tolerance) << faces[i] << " at " << u << ", " << v;
                EXPECT_NEAR(valve.t, quake.t, tolerance) << faces[i] << " at " << u << ", " << v;
            }
    }
}

// Over many numbers: a point is written as its own text when it is plain, else as the shortest
// text of its single; a computed number (here the U offset, the face's shift) always as the
// shortest text of its single (RenderShortest), whole numbers included.
TEST(Q3ToHlFaithful, NumbersAreWrittenAsTheCompilersReadThem) {
    // A fixed seed, so the 3000 texts are the same on every run.
    std::mt19937_64 random(2026);
    // Half of the ten forms are empty, so about half the random texts have no sign and no
    // exponent.
    const char* const forms[] = {"+", ".", "e", "E-", "-", "", "", "", "", ""};
    // Edges: 16777216 is 2^24, beyond which floats cannot hold every integer, so 16777217 has no
    // exact single. 3.4e38 is near the float maximum, 1e-40 is below float's normal range, and
    // "1e" has an exponent mark with no digits.
    std::vector<std::string> texts = {"0",  "-0",  "16777216", "16777217", "-16777215", "123456789",
                                      "+5", ".5",  "5.",       "-.25",     "1e3",       "2.5E-2",
                                      "1e", "0.1", "3.4e38",   "1e-40"};
    while (texts.size() < 3000) {
        std::string text;
        const std::string form = forms[random() % 10];
        if (form == "-" || form == "+")
            text += form;
        // The bound is itself random: about half the integers are below 100 and half below
        // 100000000.
        text += std::to_string(random() % (random() % 2 ? 100 : 100000000));
        // A fraction of up to three digits is added for the "." form and for about a third of the
        // other texts.
        if (form == "." || random() % 3 == 0)
            text += "." + std::to_string(random() % 1000);
        if (form == "e" || form == "E-")
            text += form + std::to_string(random() % 12);
        texts.push_back(text);
    }
    std::string brush = "{\n";
    for (const std::string& text : texts)
        brush += "( " + text + " 0 0 ) ( 0 64 0 ) ( 0 0 64 ) base/t " + text + " 0 0 1 1\n";
    const Converted c = ConvertFaithfully(World(brush + "}\n"));
    const std::vector<std::string> faces = FaceLines(c.output);
    ASSERT_EQ(faces.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        FaceCursor cursor{texts[i].data(), texts[i].data() + texts[i].size()};
        FaceNumber number;
        ASSERT_TRUE(ReadNumber(cursor, number)) << texts[i];
        char shortest[kMaxFixedText];
        // The magnitude is capped at the largest float before narrowing, keeping the cast within
        // float's range. copysign then restores the sign, so -0 stays negative.
        const float single = static_cast<float>(std::min(std::fabs(number.value), 3.4028234663852886e38));
        const std::string rendered(
            shortest, RenderShortest(std::copysign(single, static_cast<float>(number.value)), shortest));
        // Plain texts must be written as given; any other text as the shortest text that reads
        // back as the same single.
        const std::string point = IsPlainNumber(number.text) ? std::string(number.text) : rendered;
        // find(' ', 2) finds the space after the first number, so this compares "( " followed by
        // the written x.
        EXPECT_EQ(faces[i].substr(0, faces[i].find(' ', 2)), "( " + point) << texts[i];
        // The U offset is the last number before " ] [", where the U bracket closes. rfind from
        // just before that finds the space that starts the offset.
        const std::size_t bracket = faces[i].find(" ] [");
        const std::size_t offset = faces[i].rfind(' ', bracket - 1) + 1;
        EXPECT_EQ(faces[i].substr(offset, bracket - offset), rendered) << texts[i];
    }
}

// "12.34", "-0.5" and "1e2" are kept as written, and the long 0.1 keeps every digit. "+5", ".5"
// and "5." must come out as "5", "0.5" and "5".
TEST(Q3ToHlFaithful, PointsKeepTheirTextAndNumbersTheirPrecision) {
    const Converted c = ConvertFaithfully(World(
        "{\n( 12.34 -0.5 1e2 ) ( +5 .5 5. ) ( 1 0 0.1000000000000000055511151231257827 ) base/t 0.1 -2.5 "
        "0 0.333333333333 1 0 0 0\n}\n"));
    const std::vector<std::string> faces = FaceLines(c.output);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].substr(0, faces[0].find(" t ")),
              "( 12.34 -0.5 1e2 ) ( 5 0.5 5 ) ( 1 0 0.1000000000000000055511151231257827 )");
    // The shift 0.1 is written as "0.1", the shortest text of its single. The scale 0.333333333333
    // is written as "0.33333334", the shortest text of its single rather than its input.
    EXPECT_NE(faces[0].find("0.1 ] ["), std::string::npos) << faces[0];
    EXPECT_NE(faces[0].find(" 0.33333334 1"), std::string::npos) << faces[0];
}

// A map with one block of each kind (tests/data/q3_to_hl/blocks.map, its comments say which):
// faces that do not read or make no plane, a patch, a brushDef, a volume, detail brushes of the
// world, a func_group and a func_door, tool faces beside a wall, an ORIGIN brush in the world, a
// sky in an entity, and a block cut off by the end of the file.
TEST(Q3ToHlFaithful, EachKindOfBlockBecomesWhatTheCompilerNeeds) {
    // Compares the whole output and report with the expected files kept beside the input map.
    const std::string data = std::string(KORVALE_TEST_DATA) + "/q3_to_hl/";
    const Converted c = ConvertFaithfully(ReadBytes(data + "blocks.map"));
    ASSERT_EQ(c.result, CONVERT_OK);
    EXPECT_EQ(c.output, Crlf(ReadBytes(data + "blocks.hl.map")));
    EXPECT_EQ(c.report, Crlf(ReadBytes(data + "blocks.tsv")));
    const ConvertStats& s = c.stats;
    EXPECT_EQ(s.linesRead, 73u);
    // Every line read is counted exactly once, in one of these four totals.
    EXPECT_EQ(s.facesRewritten + s.lightsRewritten + s.linesDropped + s.linesCopied, s.linesRead);
    EXPECT_EQ(s.facesRewritten, 15u);
    EXPECT_EQ(s.facesLeftOut, 2u);
    EXPECT_EQ(s.patchesDropped, 1u);
    EXPECT_EQ(s.volumesDropped, 1u);
    EXPECT_EQ(s.brushDefFaces, 6u);
    EXPECT_EQ(s.facesApproximated, 1u) << "only the drawn face of the brushDef";
    EXPECT_EQ(s.brushesFixed, 3u);
    EXPECT_EQ(s.detailBrushes, 3u);
    EXPECT_EQ(s.blocksDropped, 1u);
    EXPECT_EQ(s.texturesMapped, 4u);
}

// Repeats one face line until big is longer than kMaxBlockBytes.
TEST(Q3ToHlFaithful, BlocksOverTheCapAreDroppedWithoutHoldingThem) {
    std::string face = "( 0 0 64 ) ( 0 1 64 ) ( 1 0 64 ) base/t 0 0 0 1 1 0 0 0\n";
    std::string big;
    while (big.size() <= HeldBlock::kMaxBlockBytes)
        big += face;
    // A closed block over the cap is dropped; the brush after it is written.
    Converted c = ConvertFaithfully(World("{\n" + big + "}\n{\n" + face + "}\n"));
    ASSERT_EQ(c.result, CONVERT_OK);
    EXPECT_EQ(FaceLines(c.output).size(), 1u);
    EXPECT_EQ(c.stats.blocksDropped, 1u);
    EXPECT_EQ(c.report, Crlf("3\tblock dropped\tover 1 MiB\n"));
    // A brace that never closes takes the rest of the file: it is dropped, the entity closed.
    c = ConvertFaithfully("{\n\"classname\" \"worldspawn\"\n{\n{\n" + big + "}\n" +
                          World("{\n" + face + "}\n"));
    ASSERT_EQ(c.result, CONVERT_OK);
    EXPECT_EQ(c.output, Crlf("{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n"));
    EXPECT_EQ(c.stats.blocksDropped, 1u);
    EXPECT_EQ(c.report, Crlf("3\tblock dropped\tend of file\n"));
}

// Lines the compiler would stop on are left out; what the run adds at the end goes on lines of
// its own, also after a last line without its line end.
TEST(Q3ToHlFaithful, OutputIsMapTextTheCompilerParses) {
    // This face carries a content-flags value which, as the expected output shows, moves its brush
    // into a func_detail entity.
    const std::string detail = kFloor + " base/t 0 0 0 1 1 134217728 0 0\n";
    Converted c = ConvertFaithfully("}\nstray\n{\n\"classname\" \"worldspawn\"\n" + kFloor +
                                    " base/t 0 0 0 1 1\n{\n" + detail + "}");
    // The world comes out with its added key and closing brace, followed by a func_detail entity
    // with "zhlt_detaillevel" "1" holding the brush.
    EXPECT_EQ(c.output, Crlf("{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n{\n"
                             "\"classname\" \"func_detail\"\n"
                             "\"zhlt_detaillevel\" \"1\"\n{\n" +
                             kFloor + " t [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n}\n}\n"));
    EXPECT_EQ(c.report,
              Crlf("1\tleft out\tnot map text\n2\tleft out\tnot map text\n5\tleft out\tnot map text\n"));
    // A file ending right after a key with no line end still gets the added key and the closing
    // brace, each on a line of its own.
    c = ConvertFaithfully("{\n\"classname\" \"worldspawn\"");
    EXPECT_EQ(c.output, Crlf("{\n\"classname\" \"worldspawn\"\n\"mapversion\" \"220\"\n}\n"));
}

TEST(Q3ToHlFaithful, RenamedTexturesAreReportedOnce) {
    // The two "_alpha" faces use one shader. "other/hint_panel" gets an x in front, as names
    // carrying a meaning do in the first test.
    const std::string brush = "{\n" + kFloor + " unv/test-grayscale8-alpha1_blend 0 0 0 1 1\n" + kWall +
                              " unv/test-grayscale8-alpha1_alpha 0 0 0 1 1\n" + kFloor +
                              " other/hint_panel 0 0 0 1 1\n" + kWall +
                              " unv/test-grayscale8-alpha1_alpha 0 0 0 1 1\n}\n";
    const Converted c = ConvertFaithfully(World(brush + brush));
    EXPECT_EQ(c.report, Crlf("4\trenamed\tunv/test-grayscale8-alpha1_blend\ttest-grayscale8\n"
                             "5\trenamed\tunv/test-grayscale8-alpha1_alpha\ttest-grayscal_2\n"
                             "6\trenamed\tother/hint_panel\txhint_panel\n"));
    EXPECT_EQ(c.stats.texturesRenamed, 3u);
    // texturesMapped counts distinct shaders, 3 here, not the 8 faces written.
    EXPECT_EQ(c.stats.texturesMapped, 3u);
    const std::vector<std::string> faces = FaceLines(c.output);
    ASSERT_EQ(faces.size(), 8u);
    // The last face reuses the name given when its shader was first met, with no new suffix.
    EXPECT_NE(faces[7].find(" test-grayscal_2 ["), std::string::npos) << faces[7];
}

// SummaryCounts joins the counts with the given separator and names them even when they are zero.
TEST(Q3ToHlFaithful, SummaryNamesWhatTheRulesDid) {
    ConvertStats stats{};
    stats.linesRead = 9;
    stats.patchesDropped = 2;
    stats.texturesRenamed = 1;
    const std::string summary = SummaryCounts(stats, ConvertDirection::Q3ToHl, ConvertMode::Faithful, ", ");
    EXPECT_NE(summary.find("1 textures renamed, 2 patches dropped, 0 volumes dropped, 0 brushDef faces"),
              std::string::npos)
        << summary;
}

} // namespace
