#include "hl_to_q3_faithful.h"

#include "face_text.h"
#include "hl_to_q3.h"
#include "map_blocks.h"
#include "projection.h"
#include "report.h"
#include "run.h"
#include "tool_textures.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// How a face line gives its texture: Valve 220 axes in brackets, or the older Quake layout of
// five numbers, which already is a Quake projection.
enum class FaceLayout { Incomplete, Valve, Quake };

// Valve 220: U axis x, y, z, U offset, V axis x, y, z, V offset, rotation, U scale, V scale.
// Quake: shift S, shift T, rotation, scale S, scale T.
constexpr int kValveNumbers = 11;
constexpr int kQuakeNumbers = 5;

// A face line of the brush being held, read in full.
struct Face {
    std::size_t line; // its index in the held block
    FaceLayout layout;
    FaceNumber points[9];
    std::string_view texture;
    FaceNumber numbers[kValveNumbers];
    std::optional<FacePlane> plane;
    std::size_t planeIndex; // in the brush's planes
    std::size_t length;     // of the line's content
};

struct HlToQ3FaithfulState {
    RunContext* run;
    const ConvertOptions* options;
    HlToQ3State keys; // entity keys follow the classic rules
    MapBlocks blocks;
    HeldBlock brush;
    unsigned long long brushStart; // the line of the held brush's "{"
    // A brush too long to hold is written line by line from where it overflowed, each face
    // aligned on its own.
    bool streaming;
    // Storage reused from brush to brush.
    std::vector<Face> faces;
    std::vector<FacePlane> planes;
    std::vector<Vec3> corners;
    std::vector<Vec3> scratch;
    std::string text; // room for the line being written
    std::string name; // the texture name being written
    std::unordered_set<std::string> textures;
};

bool IsFace(const MapLine& line) {
    const std::string_view content = LineContent(line);
    return !content.empty() && content[0] == '(';
}

// Reads a face line as a map compiler does. A face that lacks any of its parts is Incomplete;
// what follows its last number is not looked at.
void ReadFace(const MapLine& line, Face& face) {
    const std::string_view content = LineContent(line);
    FaceCursor cursor{content.data(), content.data() + content.size()};
    face.length = content.size();
    face.layout = FaceLayout::Incomplete;
    face.plane.reset();
    if (!ReadFacePoints(cursor, face.points) || !ReadToken(cursor, face.texture))
        return;
    FaceNumber* n = face.numbers;
    if (ReadMark(cursor, '[')) {
        if (ReadNumbers(cursor, n, 4) && ReadMark(cursor, ']') && ReadMark(cursor, '[') &&
            ReadNumbers(cursor, n + 4, 4) && ReadMark(cursor, ']') && ReadNumbers(cursor, n + 8, 3))
            face.layout = FaceLayout::Valve;
        return;
    }
    if (ReadNumbers(cursor, n, kQuakeNumbers))
        face.layout = FaceLayout::Quake;
}

// The single a computed value is written as: the engine's reading of a number beyond the single
// range gives the largest single with its sign, and so does a computed one.
float Single(double value) {
    if (std::isnan(value))
        return 0.0f;
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(value);
}

// The face line being written is put together in a buffer made large enough for the face
// beforehand (WriteFace), so that no write checks for room.
char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutComputed(char* at, RecentTexts& recent, double value) {
    return at + RenderShortestRecent(recent, Single(value), at);
}

// A number read from the line, written so that it denotes the same number: its own text when
// every map reader takes that text as it is, else the single it reads as.
char* PutRead(char* at, const FaceNumber& number) {
    if (number.plain)
        return Put(at, number.text);
    float single = 0;
    ScanFloatText(number.text.data(), number.text.data() + number.text.size(), &single);
    return at + RenderShortest(single, at);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The Quake 3 name of a Half-Life texture: a tool texture becomes the shader of the same role;
// any other name is written in lower case, in the texture folder when there is one. Each
// distinct name written is counted.
const std::string& TextureName(HlToQ3FaithfulState& state, std::string_view texture) {
    std::string& name = state.name;
    name.clear();
    if (const char* tool = Quake3ToolShader(texture)) {
        name = tool;
    } else {
        if (state.options->textureFolder) {
            name = state.options->textureFolder;
            name += '/';
        }
        for (char c : texture)
            name += Lower(c);
    }
    if (state.textures.find(name) == state.textures.end()) {
        state.textures.insert(name);
        ++state.run->stats.texturesMapped;
    }
    return name;
}

char* PutPoints(char* at, const Face& face) {
    for (int point = 0; point < 3; ++point) {
        at = Put(at, "( ");
        for (int axis = 0; axis < 3; ++axis) {
            at = PutRead(at, face.points[3 * point + axis]);
            *at++ = ' ';
        }
        at = Put(at, ") ");
    }
    return at;
}

Vec3 Point(const Face& face, int point) {
    const FaceNumber* p = face.points + 3 * point;
    return Vec3{p[0].value, p[1].value, p[2].value};
}

// The corners the texture is fitted at: the polygon the brush's planes cut from the face's plane,
// or, for a face outside any brush, the face's three points. A face its brush cuts away has no
// corners: no compiler draws it, so whatever it is written with is as good as exact.
void FitCorners(HlToQ3FaithfulState& state, const Face& face, bool inBrush) {
    if (inBrush) {
        FacePolygon(state.planes, face.planeIndex, state.corners, state.scratch);
        return;
    }
    state.corners.clear();
    for (int point = 0; point < 3; ++point)
        state.corners.push_back(Point(face, point));
}

// A nearest projection that comes this close to the Valve mapping at every corner of the face is
// as exact as a compiler can show: a hundredth of a texel is far above what writing the numbers
// as singles moves, and far below what anyone sees. Such are the faces whose axis lies along the
// normal (a coordinate constant on the face, which only a huge scale gives).
constexpr double kExactTexels = 0.01;

// The texture of a Valve 220 face as Quake 3 numbers: exact where a Quake projection gives
// every point of the face the same texture coordinates, else the nearest one over the face's
// corners, counted and reported when it moves the texture.
char* PutAlignment(char* at, RecentTexts& recent, HlToQ3FaithfulState& state, const Face& face, bool inBrush,
                   unsigned long long lineNumber) {
    const FaceNumber* n = face.numbers;
    const ValveTexture valve{Vec3{n[0].value, n[1].value, n[2].value},
                             n[3].value,
                             Vec3{n[4].value, n[5].value, n[6].value},
                             n[7].value,
                             n[8].value,
                             n[9].value,
                             n[10].value};
    std::optional<QuakeProjection> quake = ExactQuakeProjection(valve, *face.plane);
    if (!quake) {
        FitCorners(state, face, inBrush);
        const QuakeFit fit = NearestQuakeProjection(valve, *face.plane, state.corners);
        quake = fit.projection;
        if (fit.largestError >= kExactTexels) {
            ++state.run->stats.facesApproximated;
            ReportApproximated(*state.run, lineNumber, fit.largestError);
        }
    }
    for (double value : {quake->shiftS, quake->shiftT, quake->rotation, quake->scaleS, quake->scaleT}) {
        at = PutComputed(at, recent, value);
        *at++ = ' ';
    }
    return at;
}

// Writes a face that was read in full and has a plane. Its line holds the texts of the numbers
// read and the texture name, and at most 14 numbers written from a single.
void WriteFace(HlToQ3FaithfulState& state, MapOutput& output, const Face& face, bool inBrush,
               unsigned long long lineNumber) {
    const std::string& name = TextureName(state, face.texture);
    const std::size_t room = face.length + name.size() + 16 * kMaxFixedText;
    if (state.text.size() < room)
        state.text.resize(room);
    char* const start = state.text.data();
    char* at = PutPoints(start, face);
    at = Put(at, name);
    *at++ = ' ';
    if (face.layout == FaceLayout::Valve) {
        at = PutAlignment(at, *output.recent, state, face, inBrush, lineNumber);
    } else {
        for (int i = 0; i < kQuakeNumbers; ++i) {
            at = PutRead(at, face.numbers[i]);
            *at++ = ' ';
        }
    }
    at = Put(at, "0 0 0\n");
    WriteMapLine(output, kCopyLine, {MapLine{start, static_cast<std::size_t>(at - start)}});
}

// A face that would break its brush is left out: one that does not read in full (filling it
// from an earlier line would make a bogus plane), and one whose points make no plane.
LineAction LeaveOut(HlToQ3FaithfulState& state, unsigned long long lineNumber, const char* why) {
    ++state.run->stats.facesLeftOut;
    ReportLine(*state.run, lineNumber, "left out", why);
    return LineAction::Dropped;
}

LineAction ConvertFace(HlToQ3FaithfulState& state, MapOutput& output, const Face& face, bool inBrush,
                       unsigned long long lineNumber) {
    if (face.layout == FaceLayout::Incomplete)
        return LeaveOut(state, lineNumber, "incomplete");
    if (!face.plane)
        return LeaveOut(state, lineNumber, "no plane");
    WriteFace(state, output, face, inBrush, lineNumber);
    return LineAction::FaceRewritten;
}

void ReadFaceWithPlane(const MapLine& line, Face& face) {
    ReadFace(line, face);
    if (face.layout != FaceLayout::Incomplete)
        face.plane = FacePlaneFromPoints(Point(face, 0), Point(face, 1), Point(face, 2));
}

// A face on its own, outside any brush that is held: its corners are its three points.
LineAction ConvertLoneFace(HlToQ3FaithfulState& state, MapOutput& output, const MapLine& line,
                           unsigned long long lineNumber) {
    Face face{};
    ReadFaceWithPlane(line, face);
    return ConvertFace(state, output, face, false, lineNumber);
}

LineAction CopyLine(const MapLine& line, MapOutput& output) {
    WriteMapLine(output, kCopyLine, {line});
    return LineAction::Copied;
}

// Writes the held brush in the order of its lines: its faces converted, every other line
// (braces, comments) copied. All faces are read first, so that each can be aligned on the
// polygon its brush's planes cut from its plane.
void WriteBrush(HlToQ3FaithfulState& state, MapOutput& output) {
    const HeldBlock& brush = state.brush;
    state.faces.clear();
    state.planes.clear();
    for (std::size_t i = 0; i < brush.lines.size(); ++i) {
        const MapLine line = HeldLine(brush, i);
        if (!IsFace(line))
            continue;
        state.faces.emplace_back();
        Face& face = state.faces.back();
        face.line = i;
        ReadFaceWithPlane(line, face);
        if (face.plane) {
            face.planeIndex = state.planes.size();
            state.planes.push_back(*face.plane);
        }
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < brush.lines.size(); ++i) {
        const unsigned long long number = brush.lines[i].number;
        LineAction action;
        if (next < state.faces.size() && state.faces[next].line == i)
            action = ConvertFace(state, output, state.faces[next++], true, number);
        else
            action = CopyLine(HeldLine(brush, i), output);
        CountLine(state.run->stats, action);
    }
    ClearBlock(state.brush);
}

// A line of a brush too long to hold, written as it comes.
LineAction StreamLine(HlToQ3FaithfulState& state, MapOutput& output, const MapLine& line) {
    if (IsFace(line))
        return ConvertLoneFace(state, output, line, state.run->lineNumber);
    return CopyLine(line, output);
}

// Holds a line of the brush; past the size cap, writes what was held and goes on line by line.
LineAction HoldBrushLine(HlToQ3FaithfulState& state, MapOutput& output, const MapLine& line) {
    if (state.streaming)
        return StreamLine(state, output, line);
    if (state.brush.text.size() + line.length > HeldBlock::kMaxBlockBytes) {
        ReportLine(*state.run, state.brushStart, "brush cut off", "over 1 MiB");
        ++state.run->stats.blocksDropped;
        WriteBrush(state, output);
        state.streaming = true;
        return StreamLine(state, output, line);
    }
    HoldLine(state.brush, line, state.run->lineNumber);
    return LineAction::Held;
}

// Lines outside brushes follow the classic key rules; a face there stands alone.
LineAction FaithfulLine(const MapLine& line, MapOutput& output, void* fields) {
    HlToQ3FaithfulState& state = *static_cast<HlToQ3FaithfulState*>(fields);
    switch (ClassifyLine(state.blocks, line)) {
    case LineKind::BlockStart:
        state.streaming = false;
        state.brushStart = state.run->lineNumber;
        ClearBlock(state.brush);
        return HoldBrushLine(state, output, line);
    case LineKind::BlockLine:
        return HoldBrushLine(state, output, line);
    case LineKind::BlockEnd: {
        const LineAction action = HoldBrushLine(state, output, line);
        if (state.streaming)
            return action;
        WriteBrush(state, output);
        return LineAction::Held;
    }
    default:
        if (IsFace(line))
            return ConvertLoneFace(state, output, line, state.run->lineNumber);
        return HlToQ3Line(line, output, state.keys);
    }
}

// A brush the end of the file cut off is written as far as it goes, and reported.
int FinishFaithful(MapOutput& output, void* fields) {
    HlToQ3FaithfulState& state = *static_cast<HlToQ3FaithfulState*>(fields);
    if (InBlock(state.blocks) && !state.streaming) {
        ReportLine(*state.run, state.brushStart, "brush cut off", "end of file");
        ++state.run->stats.blocksDropped;
        WriteBrush(state, output);
    }
    return CONVERT_OK;
}

} // namespace

int ConvertHlToQ3Faithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options) {
    RunContext context{};
    HlToQ3FaithfulState state{};
    state.run = &context;
    state.options = &options;
    int result = RunConversion(inputPath, outputPath, options.reportPath, target,
                               RuleSet{FaithfulLine, &state, FinishFaithful}, context);
    if (stats)
        *stats = context.stats;
    return result;
}
