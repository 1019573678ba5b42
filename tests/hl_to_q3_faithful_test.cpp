/*
 * Tests of the Half-Life to Quake 3 conversion in faithful mode: each test builds map text, writes
 * it to a scratch folder, runs ConvertHlToQ3 with a report path, and compares the output bytes,
 * the report lines and the ConvertStats counters. The earlier tests check face text, tool
 * textures, faces left out and how brushes are held. The later ones build boxes and a wedge in
 * memory, write them as Valve 220 faces, read back the Quake face written, and measure with the
 * projection helpers how far the two texture mappings differ at the corners and centre of the
 * face's polygon.
 */
#include "convert.h"
#include "face_text.h"
#include "projection.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// What one conversion produced. The stats start zeroed, so a run that fails leaves every counter
// at 0.
struct FaithfulRun {
    std::string output;
    std::string report;
    ConvertStats stats{};
};

// A null textureFolder is passed on as it is, so the run gets no folder. EXPECT_EQ only records a
// failed run and goes on, so the output and the report are still read and compared by the caller.
FaithfulRun ConvertFaithful(const std::string& input, const char* textureFolder = nullptr) {
    ScratchDir dir;
    WriteBytes(dir.File("in.map"), input);
    ConvertOptions options;
    options.mode = ConvertMode::Faithful;
    // Kept in a local because options.reportPath holds only its c_str pointer, which must stay
    // valid for the whole call.
    const std::string report = dir.File("report.tsv");
    options.reportPath = report.c_str();
    options.textureFolder = textureFolder;
    FaithfulRun run;
    EXPECT_EQ(ConvertHlToQ3(dir.File("in.map").c_str(), dir.File("out.map").c_str(), ProgressTarget{},
                            &run.stats, options),
              CONVERT_OK);
    run.output = ReadBytes(dir.File("out.map"));
    run.report = ReadBytes(report);
    return run;
}

// The map text of one brush in the world, its lines given without line ends.
std::string World(const std::vector<std::string>& brush) {
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    for (const std::string& line : brush)
        text += line + "\n";
    return text + "}\n}\n";
}

// The expected output of World: the same text with every line end written as CR LF.
std::string WorldOut(const std::vector<std::string>& brush) {
    std::string text = "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n";
    for (const std::string& line : brush)
        text += line + "\r\n";
    return text + "}\r\n}\r\n";
}

// Each case is one face in one brush: it must be rewritten once with an empty report. For example,
// offsets 8 and 4.5 become the shifts 8 4.5, rotation stays 0, the name is lower-cased, and three
// 0 flags are appended.
TEST(HlToQ3Faithful, WritesEachFaceWithItsPointsTextureAndAlignment) {
    const struct {
        const char* what;
        const char* face;
        const char* written;
    } cases[] = {
        {"a floor face: the offsets become the shifts, the scales keep their fractions",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) C1A0_FLOOR [ 1 0 0 8 ] [ 0 -1 0 4.5 ] 0 0.5 0.5",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) c1a0_floor 8 4.5 0 0.5 0.5 0 0 0"},
        {"points keep the text they have, to the last digit",
         "( -64.125 0.1000000015 64 ) ( 3.14159265358979 -0 64.0 ) ( 0 1 6.4e1 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] "
         "0 1 1",
         "( -64.125 0.1000000015 64 ) ( 3.14159265358979 -0 64.0 ) ( 0 1 6.4e1 ) a 0 0 0 1 1 0 0 0"},
        {"a point text not every reader takes is written as the single it reads as",
         "( +0 .5 64. ) ( 1e 1 64 ) ( 0 -1e+ 6.4e1 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1",
         "( 0 0.5 64 ) ( 1 1 64 ) ( 0 -1 6.4e1 ) a 0 0 0 1 1 0 0 0"},
        {"turned axes, fractional and negative scales; computed values through a single",
         "( -64 -64 -16 ) ( -63 -64 -16 ) ( -64 -63 -16 ) WALL [ 0.707107 0.707107 0 12.5 ] "
         "[ 0.707107 -0.707107 0 -3.25 ] 45 0.5 -0.25",
         "( -64 -64 -16 ) ( -63 -64 -16 ) ( -64 -63 -16 ) wall 12.5 -3.25 45 0.49999985 -0.24999993 0 0 0"},
        {"a scale of 0 means 1", "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 0 0",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0"},
        {"the bracket-less layout already is a Quake projection and keeps its values",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) {GRATE 16 -8.5 22.5 +2 .5",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) {grate 16 -8.5 22.5 2 0.5 0 0 0"},
        {"tabs, runs of spaces and a trailing space read like single spaces",
         "\t(0 0 64)\t(1 0 64)  (0 1 64) T [1 0 0 0] [0 -1 0 0] 0 1 1 ",
         "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) t 0 0 0 1 1 0 0 0"},
    };
    // Each case runs in its own scratch folder, so nothing carries over from one case to the next.
    for (const auto& c : cases) {
        const FaithfulRun run = ConvertFaithful(World({c.face}));
        EXPECT_EQ(run.output, WorldOut({c.written})) << c.what;
        EXPECT_EQ(run.report, "") << c.what;
        EXPECT_EQ(run.stats.facesRewritten, 1u) << c.what;
    }
}

// Every tool name is tried without a folder and with "halflife". With the folder, "!WATER1" must
// become "halflife/!water1", while "CLIP" stays "common/clip" and "SKY" stays "skies/sky".
TEST(HlToQ3Faithful, ToolTexturesBecomeTheShadersOfTheirRole) {
    const struct {
        const char* texture;
        const char* shader;
    } cases[] = {
        {"CLIP", "common/clip"},      {"aaatrigger", "common/trigger"}, {"Origin", "common/origin"},
        {"NULL", "common/caulk"},     {"HINT", "common/hint"},          {"skip", "common/skip"},
        {"SKY", "skies/sky"},         {"BEVEL", "common/caulk"},        {"!WATER1", "!water1"},
        {"+0~LIGHT3A", "+0~light3a"}, {"CLIPPER", "clipper"},
    };
    const std::string points = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) ";
    for (const auto& c : cases) {
        for (const char* folder : {static_cast<const char*>(nullptr), "halflife"}) {
            const FaithfulRun run =
                ConvertFaithful(World({points + c.texture + " [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1"}), folder);
            std::string shader = c.shader;
            // rfind with position 0 is a starts-with test: only shaders outside common/ and other
            // than skies/sky get the folder prefix.
            if (folder && shader.rfind("common/", 0) != 0 && shader != "skies/sky")
                shader = std::string(folder) + "/" + shader;
            EXPECT_EQ(run.output, WorldOut({points + shader + " 0 0 0 1 1 0 0 0"})) << c.texture;
        }
    }
}

// Names are counted after mapping and lower-casing: WALL and wall are one name, NULL and Null both
// become common/caulk, and FLOOR is the third.
TEST(HlToQ3Faithful, CountsTheDistinctTextureNamesWritten) {
    const std::string points = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) ";
    const std::string axes = " [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1";
    const FaithfulRun run =
        ConvertFaithful(World({points + "WALL" + axes, points + "wall" + axes, points + "NULL" + axes,
                               points + "Null" + axes, points + "FLOOR" + axes}));
    EXPECT_EQ(run.stats.texturesMapped, 3u) << "wall, common/caulk and floor";
}

TEST(HlToQ3Faithful, LeavesOutFacesThatDoNotReadInFullOrMakeNoPlane) {
    const std::string good = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 8 ] [ 0 -1 0 4 ] 0 2 2";
    const struct {
        const char* what;
        std::string face;
        const char* why;
    } cases[] = {
        {"a missing scale", "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) B [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1", "incomplete"},
        {"a texture but no axes", "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) B", "incomplete"},
        {"a bracket with three numbers", "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) B [ 1 0 0 ] [ 0 -1 0 0 ] 0 1 1",
         "incomplete"},
        {"a name run into its bracket", "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) B[ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1",
         "incomplete"},
        {"four numbers of the older layout", "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) B 0 0 0 1", "incomplete"},
        {"no points", "(brush)", "incomplete"},
        {"a number that is no number", "( 0 0 nan ) ( 0 1 0 ) ( 1 0 0 ) B 0 0 0 1 1", "incomplete"},
        {"collinear points", "( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) B [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1", "no plane"},
        {"a point twice", "( 0 0 0 ) ( 0 0 0 ) ( 1 0 0 ) B 0 0 0 1 1", "no plane"},
    };
    // The good face's offsets 8 and 4 become the shifts, and its scales of 2 are kept.
    const std::string goodOut = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 8 4 0 2 2 0 0 0";
    for (const auto& c : cases) {
        // Line 4 is the face left out; the good face after it keeps its own values.
        const FaithfulRun run = ConvertFaithful(World({c.face, good}));
        EXPECT_EQ(run.output, WorldOut({goodOut})) << c.what;
        // A report line is the input line number, a tab, "left out", a tab, the reason, then CR
        // LF.
        EXPECT_EQ(run.report, std::string("4\tleft out\t") + c.why + "\r\n") << c.what;
        EXPECT_EQ(run.stats.facesLeftOut, 1u) << c.what;
        // A face left out also counts as a dropped line, so linesDropped includes facesLeftOut.
        EXPECT_EQ(run.stats.linesDropped, 1u) << c.what;
        EXPECT_EQ(run.stats.facesRewritten, 1u) << c.what;
    }
}

TEST(HlToQ3Faithful, HoldsEachBrushAndWritesItsLinesInOrder) {
    const std::string input = "// Game: Half-Life\n"
                              "{\n"
                              "\"classname\" \"worldspawn\"\n"
                              "\"wad\" \"\\half-life\\valve\\halflife.wad\"\n"
                              "\"mapversion\" \"220\"\n"
                              "  // brush 0\n"
                              "  {\n"
                              "  ( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                              "  // between faces\n"
                              "\n"
                              "  ( 0 0 0 ) ( 1 1 1 ) ( 2 2 2 ) B [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                              "  ( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) C [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                              "  }\n"
                              "}\n"
                              "{\n"
                              "\"classname\" \"light\"\n"
                              "\"_light\" \"255 128 0 300\"\n"
                              "}\n";
    const std::string expected = "// Game: Half-Life\r\n"
                                 "{\r\n"
                                 "\"classname\" \"worldspawn\"\r\n"
                                 "// brush 0\r\n"
                                 "{\r\n"
                                 "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0\r\n"
                                 "// between faces\r\n"
                                 "\r\n"
                                 "( 0 0 0 ) ( 0 1 0 ) ( 1 0 0 ) c 0 0 0 1 1 0 0 0\r\n"
                                 "}\r\n"
                                 "}\r\n"
                                 "{\r\n"
                                 "\"classname\" \"light\"\r\n"
                                 "\"light\" \"300\"\r\n"
                                 "\"_color\" \"1.000000 0.501961 0.000000\"\r\n"
                                 "\"radius\" \"300\"\r\n"
                                 "}\r\n";
    const FaithfulRun run = ConvertFaithful(input);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.report, "11\tleft out\tno plane\r\n");
    EXPECT_EQ(run.stats.linesRead, 18u);
    EXPECT_EQ(run.stats.facesRewritten, 2u);
    EXPECT_EQ(run.stats.lightsRewritten, 1u);
    EXPECT_EQ(run.stats.linesDropped, 3u);
    EXPECT_EQ(run.stats.linesCopied, 12u);
    EXPECT_EQ(run.stats.facesLeftOut, 1u);
}

TEST(HlToQ3Faithful, WritesAFaceOutsideAnyBrushAlone) {
    const FaithfulRun run =
        ConvertFaithful("( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n"
                        "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0.5 0 0 ] [ 0 -1 0 0 ] 0 1 1\n");
    EXPECT_EQ(run.output.substr(0, run.output.find("\r\n")),
              "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0");
    EXPECT_EQ(run.stats.facesRewritten, 2u);
    EXPECT_EQ(run.stats.facesApproximated, 1u) << "fitted at its three points";
    EXPECT_EQ(run.report.rfind("2\tapproximated\t", 0), 0u) << run.report;
}

TEST(HlToQ3Faithful, WritesABrushTheEndOfTheFileCutsOffAndReportsIt) {
    const std::string face = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1";
    const FaithfulRun run = ConvertFaithful("{\n\"classname\" \"worldspawn\"\n{\n" + face + "\n" + face);
    EXPECT_EQ(run.output, "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n"
                          "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0\r\n"
                          "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0\r\n");
    EXPECT_EQ(run.report, "3\tbrush cut off\tend of file\r\n");
    EXPECT_EQ(run.stats.blocksDropped, 1u);
    EXPECT_EQ(run.stats.facesRewritten, 2u);
    // The three copied lines are the entity's "{", its classname and the brush's "{".
    EXPECT_EQ(run.stats.linesCopied, 3u);
}

TEST(HlToQ3Faithful, WritesABrushTooLongToHoldLineByLine) {
    const std::string face = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) A [ 1 0 0 0 ] [ 0 -1 0 0 ] 0 1 1\n";
    const std::string written = "( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) a 0 0 0 1 1 0 0 0\r\n";
    // About 2 MiB of face text, which is past the 1 MiB the report names, so the brush cannot be
    // held whole.
    const std::size_t faces = 2 * (1 << 20) / face.size();
    std::string input = "{\n\"classname\" \"worldspawn\"\n{\n",
                expected = "{\r\n\"classname\" \"worldspawn\"\r\n{\r\n";
    for (std::size_t i = 0; i < faces; ++i) {
        input += face;
        expected += written;
    }
    input += "}\n}\n";
    expected += "}\r\n}\r\n";
    const FaithfulRun run = ConvertFaithful(input);
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.report, "3\tbrush cut off\tover 1 MiB\r\n");
    EXPECT_EQ(run.stats.blocksDropped, 1u);
    EXPECT_EQ(run.stats.facesRewritten, faces);
    // The five lines beyond the faces are the two opening braces, the classname and the two
    // closing braces.
    EXPECT_EQ(run.stats.linesRead, faces + 5);
}

// The alignment of faces of every kind, judged by the two forward projections: the Valve one of
// the face read, and q3map2's Quake one of the face written, compared at the corners and the
// centre of the face's polygon in its brush.

constexpr double kPi = 3.14159265358979323846;

// Returns a + f * b; with the default f = 1 it is a plain sum.
Vec3 Add(const Vec3& a, const Vec3& b, double f = 1) {
    return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}

// Axis 0 gives x and 1 gives y; any other value gives z.
double Get(const Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The sign is also the length: Box passes an edge length here to get an edge vector.
Vec3 Unit(int axis, double sign = 1) {
    return {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
}

// %.17g keeps enough digits for the text to read back as the same double, so the face read carries
// exactly the geometry that is measured.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

std::string PointText(const Vec3& p) {
    return "( " + Number(p.x) + " " + Number(p.y) + " " + Number(p.z) + " ) ";
}

// A face of a brush: three points in q3map2's order (the normal (p2 - p0) x (p1 - p0) points out)
// and a Valve texture.
struct BrushFace {
    Vec3 p[3];
    ValveTexture texture;
};

// Every face is named TEX, written in the output as tex, and has rotation 0; the alignment lives
// wholly in the axes, offsets and scales.
std::string FaceText(const BrushFace& f) {
    const ValveTexture& t = f.texture;
    return PointText(f.p[0]) + PointText(f.p[1]) + PointText(f.p[2]) + "TEX [ " + Number(t.uAxis.x) + " " +
           Number(t.uAxis.y) + " " + Number(t.uAxis.z) + " " + Number(t.uOffset) + " ] [ " +
           Number(t.vAxis.x) + " " + Number(t.vAxis.y) + " " + Number(t.vAxis.z) + " " + Number(t.vOffset) +
           " ] 0 " + Number(t.uScale) + " " + Number(t.vScale);
}

// The base texture axes of a face of a box, as q3map2's table gives them.
ValveTexture BaseTexture(const Vec3& normal) {
    const BaseAxes base = TextureBaseAxes(normal);
    // The fields run u axis, u offset, v axis, v offset, rotation, u scale, v scale. The offsets
    // 3.5 and -7.25 are not zero, so the shifts are tested too.
    return ValveTexture{base.s, 3.5, base.t, -7.25, 0, 1, 1};
}

// A box from lo to hi: the faces -x, +x, -y, +y, -z, +z, each with its base texture.
std::vector<BrushFace> Box(const Vec3& lo, const Vec3& hi) {
    // For axis k, i and j are the next two axes in cyclic order, and p0 is the corner hi for the +
    // face and lo for the - face. Example: the ceiling (k = 2, sign +1) has p1 = hi + b along y
    // and p2 = hi + a along x; a x b points along +z, which is out of the box. The face order
    // makes index 4 the floor and 5 the ceiling.
    std::vector<BrushFace> faces;
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3, j = (k + 2) % 3; // e_i x e_j = e_k
        for (double sign : {-1.0, 1.0}) {
            Vec3 p0 = sign > 0 ? hi : lo;
            const Vec3 a = Unit(i, Get(hi, i) - Get(lo, i)), b = Unit(j, Get(hi, j) - Get(lo, j));
            // (p2 - p0) x (p1 - p0) is a x b = +e_k, or b x a = -e_k
            const Vec3 p1 = Add(p0, sign > 0 ? b : a), p2 = Add(p0, sign > 0 ? a : b);
            faces.push_back({{p0, p1, p2}, BaseTexture(Unit(k, sign))});
        }
    }
    return faces;
}

// A wedge whose slanted face has the normal (0.6, 0, 0.8): 0 <= x, 0 <= y <= 64, 0 <= z,
// 0.6 x + 0.8 z <= 51.2. The slanted face comes first.
std::vector<BrushFace> Wedge() {
    // Check of the slanted face: (4,0,-3) x (0,64,0) = (192, 0, 256) = 320 * (0.6, 0, 0.8). All
    // three points satisfy 0.6 x + 0.8 z = 51.2, for example 0.6 * 4 + 0.8 * 61 = 51.2.
    const Vec3 slanted = {0.6, 0, 0.8};
    std::vector<BrushFace> faces = {
        {{{0, 0, 64}, {0, 64, 64}, {4, 0, 61}}, BaseTexture(slanted)},
        {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}, BaseTexture(Unit(0, -1))},
        {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, BaseTexture(Unit(1, -1))},
        {{{0, 64, 0}, {1, 64, 0}, {0, 64, 1}}, BaseTexture(Unit(1, 1))},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, BaseTexture(Unit(2, -1))},
    };
    return faces;
}

// Axes turned by `degrees` from the base axes, in their plane.
ValveTexture Turned(const Vec3& normal, double degrees, double uScale, double vScale, bool mirrored = false) {
    // u = s cos + t sin and v = t cos - s sin turn both axes together in the face's plane.
    // Mirroring negates v, and the offsets from BaseTexture are kept.
    const BaseAxes base = TextureBaseAxes(normal);
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    ValveTexture t = BaseTexture(normal);
    t.uAxis = Add(Vec3{base.s.x * c, base.s.y * c, base.s.z * c}, base.t, s);
    t.vAxis = Add(Vec3{base.t.x * c, base.t.y * c, base.t.z * c}, base.s, -s);
    if (mirrored)
        t.vAxis = {-t.vAxis.x, -t.vAxis.y, -t.vAxis.z};
    t.uScale = uScale;
    t.vScale = vScale;
    return t;
}

// The written face as q3map2 would see it: its plane, and its shifts, rotation and scales.
struct Written {
    FacePlane plane;
    QuakeProjection quake;
};

// The face written for input face `index`: its plane from the points written, and its numbers as
// q3map2 reads them (singles).
Written ReadWritten(const std::string& output, std::size_t index) {
    // Walks line by line and stops at the index-th line that starts with "(". The faces come out
    // in input order, and no other line of these maps starts with "(", so index picks the face of
    // the brush.
    std::size_t at = 0;
    for (std::size_t faces = 0;; at = output.find("\r\n", at) + 2) {
        if (output.compare(at, 1, "(") == 0 && faces++ == index)
            break;
    }
    const std::size_t end = output.find("\r\n", at);
    FaceCursor cursor{output.data() + at, output.data() + end};
    FaceNumber n[9], q[5];
    std::string_view texture;
    EXPECT_TRUE(ReadFacePoints(cursor, n) && ReadToken(cursor, texture));
    for (FaceNumber& number : q)
        EXPECT_TRUE(ReadNumber(cursor, number));
    // Each number is rounded to a float, as q3map2 reads them.
    const auto single = [](const FaceNumber& number) { return double{static_cast<float>(number.value)}; };
    Written w;
    // Dereferenced without a check; the test brushes are built so that every face's points make a
    // plane.
    w.plane = *FacePlaneFromPoints({n[0].value, n[1].value, n[2].value}, {n[3].value, n[4].value, n[5].value},
                                   {n[6].value, n[7].value, n[8].value});
    // The five numbers after the texture are shiftS, shiftT, rotation, scaleS and scaleT.
    w.quake = {single(q[0]), single(q[1]), single(q[2]), single(q[3]), single(q[4])};
    return w;
}

// The largest texture error, in texels, at the corners and the centre of the face's polygon.
double MeasuredError(const std::vector<BrushFace>& brush, std::size_t index, const Written& written) {
    // The polygon of face index is found by cutting its plane with the planes of the other faces
    // of the brush. Its centre is the average of the corners.
    std::vector<FacePlane> planes;
    for (const BrushFace& f : brush)
        planes.push_back(*FacePlaneFromPoints(f.p[0], f.p[1], f.p[2]));
    std::vector<Vec3> corners, scratch;
    FacePolygon(planes, index, corners, scratch);
    EXPECT_GE(corners.size(), 3u);
    Vec3 centre = {0, 0, 0};
    for (const Vec3& c : corners)
        centre = Add(centre, c, 1.0 / corners.size());
    corners.push_back(centre);
    double largest = 0;
    // At each point, the difference is the distance between the Valve coordinates of the face read
    // and the Quake coordinates of the face written.
    for (const Vec3& c : corners) {
        const TexCoord valve = ValveTexCoord(brush[index].texture, c);
        const TexCoord quake = QuakeTexCoord(written.quake, written.plane, c);
        largest = std::max(largest, std::hypot(valve.s - quake.s, valve.t - quake.t));
    }
    return largest;
}

struct AlignmentCase {
    std::string what;
    std::vector<BrushFace> brush;
    std::size_t face;
};

std::string BrushText(const std::vector<BrushFace>& brush) {
    std::vector<std::string> lines;
    for (const BrushFace& f : brush)
        lines.push_back(FaceText(f));
    return World(lines);
}

// A Half-Life map's coordinates are within +-4096; the box lies off the origin so that the
// shifts take part.
const Vec3 kLo = {928, -1200, 96}, kHi = {1056, -1104, 352};

// Each of the six box faces gets sixteen variants, each in a fresh copy of the box, followed by
// three cases on the wedge's slanted face.
std::vector<AlignmentCase> ExactCases() {
    std::vector<AlignmentCase> cases;
    const char* names[6] = {"west", "east", "south", "north", "floor", "ceiling"};
    for (std::size_t face = 0; face < 6; ++face) {
        const std::vector<BrushFace> box = Box(kLo, kHi);
        // Index / 2 is the axis and odd indices face the + direction, matching the face order of
        // Box.
        const Vec3 n = Unit(static_cast<int>(face / 2), face % 2 ? 1 : -1);
        const auto with = [&](const std::string& what, const ValveTexture& t) {
            std::vector<BrushFace> brush = box;
            brush[face].texture = t;
            cases.push_back({std::string(names[face]) + ": " + what, brush, face});
        };
        with("base axes", BaseTexture(n));
        for (double degrees : {90.0, 45.0, 22.5, -22.5, 180.0, 270.0, 333.3})
            with("turned by " + Number(degrees), Turned(n, degrees, 1, 1));
        with("mirrored", Turned(n, 0, 1, 1, true));
        with("turned by 22.5 and mirrored", Turned(n, 22.5, 1, 1, true));
        with("fractional scales", Turned(n, 45, 0.37, 1.7));
        with("negative scales", Turned(n, 22.5, -0.5, -2));
        with("one negative scale", Turned(n, 90, 0.25, -0.25));
        with("a scale of 0", Turned(n, 0, 0, 0.5));
        ValveTexture leaning = Turned(n, 30, 0.5, 1);
        leaning.uAxis = Add(leaning.uAxis, n, 0.75); // out of the face: only its part in the face counts
        with("an axis leaning out of the face", leaning);
        ValveTexture along = Turned(n, 45, 2, 1);
        along.vAxis = n; // a coordinate constant on the face, which Quake 3 gives with a huge scale
        with("an axis along the normal", along);
    }
    const Vec3 slanted = {0.6, 0, 0.8};
    std::vector<BrushFace> wedge = Wedge();
    cases.push_back({"slanted: base axes", wedge, 0});
    // u along y is level; v = (0.8, 0, -0.6) lies in the slanted plane, since 0.6 * 0.8 - 0.8 *
    // 0.6 = 0.
    wedge[0].texture = ValveTexture{{0, 1, 0}, 5, {0.8, 0, -0.6}, 2, 0, 0.5, 0.5};
    cases.push_back({"slanted: axes in the face, one of them level", wedge, 0});
    wedge[0].texture = Turned(slanted, 67.5, 2, -0.75);
    cases.push_back({"slanted: base axes turned and mirrored", wedge, 0});
    return cases;
}

// Each of these cases must be written with no report line and no approximation, and must stay
// within 0.01 texel at every point measured.
TEST(HlToQ3Faithful, GivesEveryPointOfAFaceTheSameTextureWhereAQuakeProjectionCan) {
    for (const AlignmentCase& c : ExactCases()) {
        const FaithfulRun run = ConvertFaithful(BrushText(c.brush));
        EXPECT_EQ(run.report, "") << c.what;
        EXPECT_EQ(run.stats.facesApproximated, 0u) << c.what;
        EXPECT_LT(MeasuredError(c.brush, c.face, ReadWritten(run.output, c.face)), 0.01) << c.what;
    }
}

TEST(HlToQ3Faithful, WritesTheNearestProjectionOfOtherFacesAndReportsItsError) {
    std::vector<AlignmentCase> cases;
    std::vector<BrushFace> box = Box(kLo, kHi);
    box[4].texture = ValveTexture{{1, 0, 0}, 0, {0.5, -1, 0}, 0, 0, 1, 1};
    cases.push_back({"skewed axes on a floor", box, 4});
    box = Box(kLo, kHi);
    box[1].texture = ValveTexture{{0, 1, 0.3}, 8, {0.4, 0, -1}, -3, 0, 0.5, 2};
    cases.push_back({"skewed axes leaning out of a wall", box, 1});
    std::vector<BrushFace> wedge = Wedge();
    const Vec3 u = {0, 1, 0}, v = {0.8, 0, -0.6};
    const double c = std::cos(kPi / 4), s = std::sin(kPi / 4);
    wedge[0].texture = ValveTexture{Add(Vec3{u.x * c, u.y * c, u.z * c}, v, s),
                                    0,
                                    Add(Vec3{v.x * c, v.y * c, v.z * c}, u, -s),
                                    0,
                                    45,
                                    1,
                                    1};
    cases.push_back({"slanted: axes in the face, turned by 45", wedge, 0});
    for (const AlignmentCase& k : cases) {
        const FaithfulRun run = ConvertFaithful(BrushText(k.brush));
        // The face index plus 4 is the face's line number in the input written by World.
        const std::string line = std::to_string(4 + k.face) + "\tapproximated\t";
        ASSERT_EQ(run.report.rfind(line, 0), 0u) << k.what << ": " << run.report;
        EXPECT_EQ(run.stats.facesApproximated, 1u) << k.what;
        // std::stod reads the leading number of the rest of the line, which is the reported error.
        const double reported = std::stod(run.report.substr(line.size()));
        const double measured = MeasuredError(k.brush, k.face, ReadWritten(run.output, k.face));
        EXPECT_GT(reported, 0.1) << k.what;
        EXPECT_NEAR(reported, measured, 0.01) << k.what;
        // The nearest projection is nearer than the base projection (what no fit would write).
        Written base = ReadWritten(run.output, k.face);
        // The base projection: shifts 0, rotation 0 and scales 1.
        base.quake = {0, 0, 0, 1, 1};
        EXPECT_LT(measured, MeasuredError(k.brush, k.face, base)) << k.what;
    }
}

TEST(HlToQ3Faithful, AFaceItsBrushCutsAwayIsNotCounted) {
    // A redundant plane above a box: no compiler draws its face, so its skewed axes move nothing.
    std::vector<BrushFace> box = Box(kLo, kHi);
    // This copy of the ceiling, raised by 100 units, lies wholly outside the box. Together with
    // the original it makes seven faces, all rewritten, with an empty report.
    BrushFace above = box[5];
    for (Vec3& p : above.p)
        p.z += 100;
    above.texture = ValveTexture{{1, 0, 0}, 0, {0.5, -1, 0}, 0, 0, 1, 1};
    box.push_back(above);
    const FaithfulRun run = ConvertFaithful(BrushText(box));
    EXPECT_EQ(run.report, "");
    EXPECT_EQ(run.stats.facesApproximated, 0u);
    EXPECT_EQ(run.stats.facesRewritten, 7u);
}

} // namespace
