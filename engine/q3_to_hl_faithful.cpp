#include "q3_to_hl_faithful.h"

#include "face_text.h"
#include "hl_texture_names.h"
#include "map_blocks.h"
#include "numbers.h"
#include "projection.h"
#include "q3_blocks.h"
#include "report.h"
#include "run.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Quake 3's light value when an entity gives none.
constexpr std::string_view kDefaultLight = "300";
// A light or colour value longer than this is no number a light can use.
constexpr std::size_t kMaxKeyValue = 256;

// A face of the brush being converted, as read from its line in the held block.
struct Face {
    enum class Form { Quake, Valve, BrushDef };
    std::size_t line; // in the held block
    Form form;
    FaceNumber points[9];
    std::string_view shader;
    // Quake: shift S, shift T, rotation, scale S, scale T. Valve: U axis and offset, V axis and
    // offset, rotation, U scale, V scale. BrushDef: the texture matrix, two rows of three.
    FaceNumber numbers[11];
    unsigned contents;
    FacePlane plane;
    HalfLifeNames::Shader* texture;
};

// The entity whose lines are being read.
struct Entity {
    bool world;     // the first entity: it takes "mapversion" and "wad"
    bool group;     // a func_group, whose brushes the compilers add to the world
    bool keysDone;  // the keys held back have been written since the last key
    bool worldKeys; // "mapversion" (and "wad") written
    int lightLines; // "light" and "_color" lines held back
    bool hasLight;
    bool hasColor;
    std::string light;
    std::string color;
};

// The Valve 220 axes, rotation and scales of the Quake projections met lately, as written: they
// depend on the rotation, the scales and the base axes only (the shifts are the offsets), and a
// map has few of them, each on many faces.
struct ValveAxesCache {
    struct Entry {
        double rotation, scaleS, scaleT;
        int base;       // which of the six base axes; -1 for an empty entry
        std::string u;  // "ux uy uz"
        std::string v;  // "vx vy vz"
        std::string uv; // "rotation uscale vscale"
    };
    static constexpr std::size_t kEntries = 4096;
    std::vector<Entry> entries;
};

struct Q3ToHlFaithfulState {
    RunContext* run;
    const ConvertOptions* options;
    MapBlocks structure;
    unsigned long long entities = 0;
    Entity entity;
    HeldBlock block;
    unsigned long long blockStart = 0; // line number of the block's "{"
    unsigned long long blockLines = 0; // lines of the block so far, held or not
    HalfLifeNames names;
    // The faces of the brush being converted: the first faceCount of `faces`, whose storage is
    // kept from brush to brush, as a face is large.
    std::vector<Face> faces;
    std::size_t faceCount = 0;
    std::vector<TextureRole> roles;
    std::vector<FacePlane> planes;
    std::vector<Vec3> corners, scratch;
    std::string text;       // a key line being written
    std::vector<char> line; // a face line being written
    ValveAxesCache axes;
    std::string detail; // a report's detail, NUL-terminated
    // The second reading of the input, for the detail brushes: it writes them and nothing else,
    // and counts and reports nothing, since the first reading did.
    bool detailPass = false;
    unsigned long long detailWritten = 0;
    bool lineOpen = false;                 // the last line written has no line end
    unsigned long long lastDetailLine = 0; // where the last detail brush ends
};

bool IsComment(std::string_view content) {
    return content.substr(0, 2) == "//";
}

// --- counting and reporting, done by the first reading only ------------------------------------

void Count(Q3ToHlFaithfulState& s, LineAction action, unsigned long long lines = 1) {
    if (s.detailPass)
        return;
    for (unsigned long long i = 0; i < lines; ++i)
        CountLine(s.run->stats, action);
}

void Note(Q3ToHlFaithfulState& s, unsigned long long& counter, unsigned long long line, const char* what,
          const char* why = nullptr) {
    if (s.detailPass)
        return;
    ++counter;
    ReportLine(*s.run, line, what, why);
}

const char* Terminated(std::string& out, std::string_view text) {
    out.assign(text.data(), text.size());
    return out.c_str();
}

// --- writing ---------------------------------------------------------------------------------

// Every write goes through these three, which keep the output's lines whole: a line copied
// without its line end (the input's last line) gets one when anything follows it.
void Write(Q3ToHlFaithfulState& s, MapOutput& output, const MapLine& line) {
    if (line.length == 0)
        return;
    if (s.lineOpen)
        WriteMapLine(output, kCopyLine, {MapLine{"\n", 1}});
    WriteMapLine(output, kCopyLine, {line});
    s.lineOpen = line.text[line.length - 1] != '\n';
}

void WriteText(Q3ToHlFaithfulState& s, MapOutput& output, std::string& text) {
    text += '\n';
    Write(s, output, MapLine{text.data(), text.size()});
    text.clear();
}

void WriteLine(Q3ToHlFaithfulState& s, MapOutput& output, const char* line) {
    const std::string_view text(line);
    Write(s, output, MapLine{text.data(), text.size()});
}

// A computed value as the shortest text of the single the compilers read; a value beyond the
// singles is written as the largest one. Writes at most kMaxFixedText bytes at p.
void PutShortest(char*& p, double value) {
    float single = 0;
    if (value == value)
        single = static_cast<float>(
            std::max(-static_cast<double>(FLT_MAX), std::min(value, static_cast<double>(FLT_MAX))));
    // Most values written are whole (axes, angles, scales, shifts): their shortest text is their
    // digits, made without the general search.
    if (single == std::trunc(single) && std::fabs(single) < 16777216.0f)
        p += RenderInt(static_cast<std::int32_t>(single), p);
    else
        p += RenderShortest(single, p);
}

void Put(char*& p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    p += text.size();
}

// A number of the input: its own text when every map reader takes it as it is.
void PutNumber(char*& p, const FaceNumber& number) {
    if (number.plain)
        Put(p, number.text);
    else
        PutShortest(p, number.value);
}

void AppendNumber(std::string& text, const FaceNumber& number) {
    if (number.plain) {
        text.append(number.text);
        return;
    }
    char digits[kMaxFixedText];
    char* end = digits;
    PutShortest(end, number.value);
    text.append(digits, end);
}

// --- entity keys -----------------------------------------------------------------------------

// The key and value of a key line: "key" "value".
bool ReadKey(std::string_view content, std::string_view& key, std::string_view& value) {
    if (content.size() < 2 || content[0] != '"')
        return false;
    const std::size_t keyEnd = content.find('"', 1);
    if (keyEnd == std::string_view::npos)
        return false;
    const std::size_t valueStart = content.find('"', keyEnd + 1);
    if (valueStart == std::string_view::npos)
        return false;
    const std::size_t valueEnd = content.find('"', valueStart + 1);
    if (valueEnd == std::string_view::npos)
        return false;
    key = content.substr(1, keyEnd - 1);
    value = content.substr(valueStart + 1, valueEnd - valueStart - 1);
    return true;
}

// "R G B VALUE" from Quake 3's "_color" (components 0 to 1, or 0 to 255 when one is above 1)
// and "light" (300 when the entity has none).
void AppendLight(std::string& text, const Entity& entity) {
    double colour[3] = {1, 1, 1};
    if (entity.hasColor) {
        FaceCursor cursor{entity.color.data(), entity.color.data() + entity.color.size()};
        FaceNumber component[3];
        if (ReadNumber(cursor, component[0]) && ReadNumber(cursor, component[1]) &&
            ReadNumber(cursor, component[2])) {
            for (int i = 0; i < 3; ++i)
                colour[i] = component[i].value;
        }
    }
    const bool bytes = colour[0] > 1 || colour[1] > 1 || colour[2] > 1;
    for (double c : colour) {
        const double scaled = std::round(bytes ? c : c * 255);
        text += std::to_string(static_cast<int>(std::max(0.0, std::min(255.0, scaled))));
        text += ' ';
    }
    FaceNumber value;
    FaceCursor cursor{entity.light.data(), entity.light.data() + entity.light.size()};
    if (entity.hasLight && ReadNumber(cursor, value))
        AppendNumber(text, value);
    else
        text.append(kDefaultLight);
}

// Writes what an entity's keys held back: the world's "mapversion" and "wad" before its first
// brush, and "_light" from "light" and "_color" in whichever order they came.
void WriteHeldKeys(Q3ToHlFaithfulState& s, MapOutput& output) {
    Entity& entity = s.entity;
    if (entity.keysDone)
        return;
    entity.keysDone = true;
    if (entity.world && !entity.worldKeys) {
        entity.worldKeys = true;
        WriteLine(s, output, "\"mapversion\" \"220\"\n");
        if (s.options->wadList) {
            // A quote or a line end would end the key early: the list is written without them.
            s.text = "\"wad\" \"";
            for (const char* c = s.options->wadList; *c; ++c) {
                if (*c != '"' && *c != '\n' && *c != '\r')
                    s.text += *c;
            }
            s.text += '"';
            WriteText(s, output, s.text);
        }
    }
    if (entity.lightLines > 0) {
        s.text = "\"_light\" \"";
        AppendLight(s.text, entity);
        s.text += '"';
        WriteText(s, output, s.text);
        Count(s, LineAction::LightRewritten);
        Count(s, LineAction::Dropped, entity.lightLines - 1);
        entity.lightLines = 0;
        entity.hasLight = entity.hasColor = false;
    }
}

void StartEntity(Q3ToHlFaithfulState& s) {
    Entity& entity = s.entity;
    entity.world = s.entities++ == 0;
    entity.group = entity.keysDone = entity.worldKeys = entity.hasLight = entity.hasColor = false;
    entity.lightLines = 0;
}

LineAction KeyLine(Q3ToHlFaithfulState& s, const MapLine& line, MapOutput& output) {
    std::string_view key, value;
    const std::string_view content = LineContent(line);
    if (!ReadKey(content, key, value)) {
        // Between an entity's braces only keys, comments and blank lines are map text.
        if (!content.empty() && !IsComment(content)) {
            ReportLine(*s.run, s.run->lineNumber, "left out", "not map text");
            return LineAction::Dropped;
        }
        Write(s, output, line);
        return LineAction::Copied;
    }
    Entity& entity = s.entity;
    if (SameIgnoringCase(key, "classname"))
        entity.group = SameIgnoringCase(value, "func_group");
    const bool light = SameIgnoringCase(key, "light") || SameIgnoringCase(key, "_light");
    if (light || SameIgnoringCase(key, "_color")) {
        (light ? entity.light : entity.color).assign(value.substr(0, kMaxKeyValue));
        (light ? entity.hasLight : entity.hasColor) = true;
        ++entity.lightLines;
        entity.keysDone = false;
        return LineAction::Held;
    }
    // The world gets its own "mapversion", and "wad" when one is given; "radius" is Quake 3's.
    if (SameIgnoringCase(key, "mapversion") || SameIgnoringCase(key, "radius") ||
        (entity.world && s.options->wadList && SameIgnoringCase(key, "wad")))
        return LineAction::Dropped;
    Write(s, output, line);
    return LineAction::Copied;
}

// --- faces -----------------------------------------------------------------------------------

// "[ x y z offset ]"
bool ReadValveAxis(FaceCursor& cursor, FaceNumber* numbers) {
    return ReadMark(cursor, '[') && ReadNumbers(cursor, numbers, 4) && ReadMark(cursor, ']');
}

// "( a b c )"
bool ReadMatrixRow(FaceCursor& cursor, FaceNumber* numbers) {
    return ReadMark(cursor, '(') && ReadNumbers(cursor, numbers, 3) && ReadMark(cursor, ')');
}

// The content flags as q3map2 reads them, with atoi: the decimal digits after an optional sign,
// the value clamped to a 64-bit long and then cut to its low 32 bits.
unsigned ContentFlags(std::string_view token) {
    constexpr unsigned long long kLongMax = (1ull << 63) - 1;
    std::size_t i = 0;
    const bool negative = !token.empty() && token[0] == '-';
    if (!token.empty() && (token[0] == '-' || token[0] == '+'))
        ++i;
    const unsigned long long limit = negative ? kLongMax + 1 : kLongMax;
    unsigned long long value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(token[i] - '0');
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return static_cast<unsigned>(negative ? 0 - value : value);
}

// Reads a face line: Quake 3's "( p ) ( p ) ( p ) shader shiftS shiftT rotation scaleS scaleT",
// a Valve 220 face among them, or a brushDef face with its texture matrix before the shader;
// then, optionally, the content flags and two more numbers.
bool ReadFace(std::string_view content, bool brushDef, Face& face) {
    FaceCursor cursor{content.data(), content.data() + content.size()};
    if (!ReadFacePoints(cursor, face.points))
        return false;
    if (brushDef) {
        face.form = Face::Form::BrushDef;
        if (!ReadMark(cursor, '(') || !ReadMatrixRow(cursor, face.numbers) ||
            !ReadMatrixRow(cursor, face.numbers + 3) || !ReadMark(cursor, ')'))
            return false;
    }
    if (!ReadToken(cursor, face.shader))
        return false;
    if (!brushDef) {
        FaceCursor bracket = cursor;
        if (ReadMark(bracket, '[')) {
            face.form = Face::Form::Valve;
            if (!ReadValveAxis(cursor, face.numbers) || !ReadValveAxis(cursor, face.numbers + 4) ||
                !ReadNumbers(cursor, face.numbers + 8, 3))
                return false;
        } else {
            face.form = Face::Form::Quake;
            if (!ReadNumbers(cursor, face.numbers, 5))
                return false;
        }
    }
    std::string_view flags;
    face.contents = ReadToken(cursor, flags) ? ContentFlags(flags) : 0;
    return true;
}

Vec3 Point(const Face& face, int index) {
    return Vec3{face.points[3 * index].value, face.points[3 * index + 1].value,
                face.points[3 * index + 2].value};
}

// The projection a brushDef face gets: its own is relative to the texture's size, which the map
// does not hold; this is the Quake 3 editors' default for a new face.
constexpr QuakeProjection kDefaultProjection{0, 0, 0, 0.5, 0.5};

// The index of the base axes: the axis of their normal and its sign.
int BaseIndex(const FacePlane& plane) {
    const Vec3 n = TextureBaseAxes(plane.stored.normal).normal;
    return n.x != 0 ? (n.x > 0 ? 0 : 1) : n.y != 0 ? (n.y > 0 ? 2 : 3) : (n.z > 0 ? 4 : 5);
}

std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void PutVector(char*& p, const Vec3& v) {
    PutShortest(p, v.x);
    *p++ = ' ';
    PutShortest(p, v.y);
    *p++ = ' ';
    PutShortest(p, v.z);
}

void AssignVector(std::string& text, const Vec3& v) {
    char digits[3 * kMaxFixedText];
    char* end = digits;
    PutVector(end, v);
    text.assign(digits, end);
}

// The written axes, rotation and scales of a Quake projection (ValveTextureFromQuake).
const ValveAxesCache::Entry& ValveAxes(ValveAxesCache& cache, const QuakeProjection& projection,
                                       const FacePlane& plane) {
    if (cache.entries.empty())
        cache.entries.assign(ValveAxesCache::kEntries, ValveAxesCache::Entry{0, 0, 0, -1, {}, {}, {}});
    const int base = BaseIndex(plane);
    std::uint64_t hash = Bits(projection.rotation) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ Bits(projection.scaleS)) * 0x9E3779B97F4A7C15ull;
    hash = (hash ^ Bits(projection.scaleT) ^ static_cast<std::uint64_t>(base)) * 0x9E3779B97F4A7C15ull;
    ValveAxesCache::Entry& entry = cache.entries[hash >> 52];
    if (entry.base == base && Bits(entry.rotation) == Bits(projection.rotation) &&
        Bits(entry.scaleS) == Bits(projection.scaleS) && Bits(entry.scaleT) == Bits(projection.scaleT))
        return entry;
    const ValveTexture texture = ValveTextureFromQuake(
        QuakeProjection{0, 0, projection.rotation, projection.scaleS, projection.scaleT}, plane);
    entry.rotation = projection.rotation;
    entry.scaleS = projection.scaleS;
    entry.scaleT = projection.scaleT;
    entry.base = base;
    AssignVector(entry.u, texture.uAxis);
    AssignVector(entry.v, texture.vAxis);
    AssignVector(entry.uv, Vec3{texture.rotation, texture.uScale, texture.vScale});
    return entry;
}

// "( p ) ( p ) ( p ) NAME [ ux uy uz offset ] [ vx vy vz offset ] rotation uscale vscale". The
// line is built through a pointer in a buffer that only grows, large enough for every number.
void WriteFace(Q3ToHlFaithfulState& s, const Face& face, const HalfLifeNames::Name& name, MapOutput& output) {
    std::size_t bound = name.text.size() + 64 + 20 * kMaxFixedText;
    for (const FaceNumber& number : face.points)
        bound += number.text.size();
    for (const FaceNumber& number : face.numbers)
        bound += number.text.size();
    if (s.line.size() < bound)
        s.line.resize(bound);
    char* p = s.line.data();
    for (int point = 0; point < 3; ++point) {
        Put(p, "( ");
        for (int axis = 0; axis < 3; ++axis) {
            PutNumber(p, face.points[3 * point + axis]);
            *p++ = ' ';
        }
        Put(p, ") ");
    }
    Put(p, name.text);
    if (face.form == Face::Form::Valve) {
        const FaceNumber* n = face.numbers;
        Put(p, " [ ");
        for (int i = 0; i < 4; ++i) {
            PutNumber(p, n[i]);
            *p++ = ' ';
        }
        Put(p, "] [ ");
        for (int i = 4; i < 8; ++i) {
            PutNumber(p, n[i]);
            *p++ = ' ';
        }
        *p++ = ']';
        for (int i = 8; i < 11; ++i) {
            *p++ = ' ';
            PutNumber(p, n[i]);
        }
    } else {
        // A Quake projection gives every point of the face the same texture coordinates as these
        // Valve axes; a brushDef face gets the default projection.
        const FaceNumber* n = face.numbers;
        const QuakeProjection projection =
            face.form == Face::Form::Quake
                ? QuakeProjection{n[0].value, n[1].value, n[2].value, n[3].value, n[4].value}
                : kDefaultProjection;
        const ValveAxesCache::Entry& axes = ValveAxes(s.axes, projection, face.plane);
        Put(p, " [ ");
        Put(p, axes.u);
        *p++ = ' ';
        PutShortest(p, projection.shiftS);
        Put(p, " ] [ ");
        Put(p, axes.v);
        *p++ = ' ';
        PutShortest(p, projection.shiftT);
        Put(p, " ] ");
        Put(p, axes.uv);
    }
    *p++ = '\n';
    Write(s, output, MapLine{s.line.data(), static_cast<std::size_t>(p - s.line.data())});
}

// --- blocks ----------------------------------------------------------------------------------

void DropBlock(Q3ToHlFaithfulState& s, unsigned long long& counter, const char* what,
               const char* why = nullptr) {
    Note(s, counter, s.blockStart, what, why);
    Count(s, LineAction::Dropped, s.blockLines);
}

// True for the lines of a brushDef block that are its structure, not faces: the keyword and the
// inner braces.
bool IsBrushDefStructure(std::string_view content) {
    return content == "brushDef" || content == "{" || content == "}";
}

// Reads the faces of the held brush into s.faces; faces that do not read whole, or whose points
// make no plane, are left out and reported.
void ReadBrushFaces(Q3ToHlFaithfulState& s, bool brushDef) {
    ConvertStats& stats = s.run->stats;
    s.faceCount = 0;
    for (std::size_t i = 1; i + 1 < s.block.lines.size(); ++i) {
        const std::string_view content = LineContent(HeldLine(s.block, i));
        if (content.empty() || IsComment(content) || (brushDef && IsBrushDefStructure(content)))
            continue;
        if (s.faceCount == s.faces.size())
            s.faces.emplace_back();
        Face& face = s.faces[s.faceCount];
        face.line = i;
        if (!ReadFace(content, brushDef, face)) {
            Note(s, stats.facesLeftOut, s.block.lines[i].number, "left out", "incomplete");
            continue;
        }
        const std::optional<FacePlane> plane =
            FacePlaneFromPoints(Point(face, 0), Point(face, 1), Point(face, 2));
        if (!plane) {
            Note(s, stats.facesLeftOut, s.block.lines[i].number, "left out", "no plane");
            continue;
        }
        face.plane = *plane;
        const ShaderLookup lookup = LookUpShader(s.names, face.shader);
        face.texture = lookup.shader;
        if (lookup.renamed && !s.detailPass) {
            ++stats.texturesRenamed;
            ReportLine(*s.run, s.block.lines[i].number, "renamed", Terminated(s.detail, face.shader),
                       lookup.shader->name->text.c_str());
        }
        ++s.faceCount;
    }
}

// The largest texture error, in texels of a 64-texel texture, of the default projection on a
// brushDef face against its own texture matrix, over the face's corners.
double BrushDefError(Q3ToHlFaithfulState& s, std::size_t index) {
    s.planes.clear();
    for (std::size_t i = 0; i < s.faceCount; ++i)
        s.planes.push_back(s.faces[i].plane);
    FacePolygon(s.planes, index, s.corners, s.scratch);
    const Face& face = s.faces[index];
    const double matrix[2][3] = {{face.numbers[0].value, face.numbers[1].value, face.numbers[2].value},
                                 {face.numbers[3].value, face.numbers[4].value, face.numbers[5].value}};
    double largest = 0;
    for (const Vec3& corner : s.corners) {
        const TexCoord own = BrushPrimitiveTexCoord(matrix, 64, 64, face.plane, corner);
        const TexCoord written = QuakeTexCoord(kDefaultProjection, face.plane, corner);
        largest = std::max(largest, std::hypot(own.s - written.s, own.t - written.t));
    }
    return largest;
}

// A brushDef face is written with the default projection: approximated when it is drawn with its
// texture's alignment (tool faces are not drawn, a sky is drawn without it).
void CountBrushDefFace(Q3ToHlFaithfulState& s, std::size_t face) {
    ConvertStats& stats = s.run->stats;
    ++stats.brushDefFaces;
    if (s.roles[face] != TextureRole::Ordinary && s.roles[face] != TextureRole::Liquid)
        return;
    ++stats.facesApproximated;
    if (s.run->report)
        ReportApproximated(*s.run, s.block.lines[s.faces[face].line].number, BrushDefError(s, face));
}

// The lines of a held brush written as they are: its braces, comments and blank lines.
bool IsCopied(const HeldBlock& block, std::size_t index) {
    if (index == 0 || index + 1 == block.lines.size())
        return true;
    const std::string_view content = LineContent(HeldLine(block, index));
    return content.empty() || IsComment(content);
}

// The name a face of the brush is written with: NULL when the brush could not keep its role.
HalfLifeNames::Name& FaceName(Q3ToHlFaithfulState& s, std::size_t face) {
    return s.roles[face] == TextureRole::Null ? NullTexture(s.names) : *s.faces[face].texture->name;
}

// Writes the held brush's lines: its braces and comments as they are, its faces converted. The
// keyword and inner braces of a brushDef, and faces left out, are not written.
void WriteBrush(Q3ToHlFaithfulState& s, MapOutput& output) {
    std::size_t next = 0;
    for (std::size_t i = 0; i < s.block.lines.size(); ++i) {
        if (next < s.faceCount && s.faces[next].line == i) {
            WriteFace(s, s.faces[next], FaceName(s, next), output);
            ++next;
        } else if (IsCopied(s.block, i)) {
            Write(s, output, HeldLine(s.block, i));
        }
    }
}

// Counts the lines of a brush as WriteBrush writes them, and the texture names it writes; reports
// the faces of a brushDef, whose projection is the default one.
void CountBrush(Q3ToHlFaithfulState& s, bool brushDef) {
    ConvertStats& stats = s.run->stats;
    std::size_t next = 0;
    unsigned long long copied = 0;
    for (std::size_t i = 0; i < s.block.lines.size(); ++i) {
        if (next < s.faceCount && s.faces[next].line == i) {
            if (MarkWritten(FaceName(s, next)))
                ++stats.texturesMapped;
            if (brushDef)
                CountBrushDefFace(s, next);
            ++next;
        } else if (IsCopied(s.block, i)) {
            ++copied;
        }
    }
    stats.linesCopied += copied;
    stats.facesRewritten += s.faceCount;
    stats.linesDropped += s.blockLines - copied - s.faceCount;
}

void ConvertBrush(Q3ToHlFaithfulState& s, bool brushDef, MapOutput& output) {
    ConvertStats& stats = s.run->stats;
    ReadBrushFaces(s, brushDef);
    if (s.faceCount == 0) {
        DropBlock(s, stats.blocksDropped, "block dropped", "no faces");
        return;
    }
    s.roles.clear();
    bool detail = false;
    for (std::size_t i = 0; i < s.faceCount; ++i) {
        const Face& face = s.faces[i];
        s.roles.push_back(face.texture->role);
        detail = detail || (face.contents & kDetailFlag) != 0 || face.texture->translucent;
    }
    const BrushPlace place = s.entity.world || s.entity.group ? BrushPlace::World : BrushPlace::Entity;
    const BrushPlan plan = PlanBrush(s.roles.data(), s.roles.size(), place, detail);
    if (plan.fate == BrushFate::VolumeDropped) {
        DropBlock(s, stats.volumesDropped, "volume dropped");
        return;
    }
    if (plan.fate == BrushFate::OriginDropped) {
        DropBlock(s, stats.brushesFixed, "origin dropped");
        return;
    }
    if (plan.contentsFixed)
        Note(s, stats.brushesFixed, s.blockStart, "contents fixed");
    if (plan.skyNulled)
        Note(s, stats.brushesFixed, s.blockStart, "sky to NULL");
    const bool deferred = plan.fate == BrushFate::Detail;
    if (s.detailPass) {
        if (deferred) {
            WriteBrush(s, output);
            ++s.detailWritten;
        }
        return;
    }
    if (deferred) {
        ++stats.detailBrushes;
        s.lastDetailLine = s.run->lineNumber;
    } else
        WriteBrush(s, output);
    CountBrush(s, brushDef);
}

void FinishBlock(Q3ToHlFaithfulState& s, MapOutput& output) {
    ConvertStats& stats = s.run->stats;
    switch (KindOfBlock(s.block)) {
    case BlockKind::Brush:
        ConvertBrush(s, false, output);
        return;
    case BlockKind::BrushDef:
        ConvertBrush(s, true, output);
        return;
    case BlockKind::Patch:
        DropBlock(s, stats.patchesDropped, "patch dropped");
        return;
    case BlockKind::Unknown:
        DropBlock(s, stats.blocksDropped, "block dropped", "no brush");
        return;
    case BlockKind::OverCap:
        DropBlock(s, stats.blocksDropped, "block dropped", "over 1 MiB");
        return;
    }
}

// --- lines -----------------------------------------------------------------------------------

// Follows the map's structure: entities, their keys, and blocks, each held whole until its end.
// Returns the line's action, or Held for a block's line, which its block counts.
LineAction StepLine(Q3ToHlFaithfulState& s, const MapLine& line, MapOutput& output) {
    const LineKind kind = ClassifyLine(s.structure, line);
    switch (kind) {
    case LineKind::EntityStart:
        StartEntity(s);
        break;
    case LineKind::Key:
        if (s.detailPass) {
            std::string_view key, value;
            if (ReadKey(LineContent(line), key, value) && SameIgnoringCase(key, "classname"))
                s.entity.group = SameIgnoringCase(value, "func_group");
            return LineAction::Held;
        }
        return KeyLine(s, line, output);
    case LineKind::BlockStart:
        if (!s.detailPass)
            WriteHeldKeys(s, output);
        ClearBlock(s.block);
        s.blockStart = s.run->lineNumber;
        s.blockLines = 0;
        [[fallthrough]];
    case LineKind::BlockLine:
    case LineKind::BlockEnd:
        // The second reading wants the world's detail brushes only.
        if (s.detailPass && !s.entity.world && !s.entity.group)
            return LineAction::Held;
        HoldLine(s.block, line, s.run->lineNumber);
        ++s.blockLines;
        if (kind == LineKind::BlockEnd)
            FinishBlock(s, output);
        return LineAction::Held;
    case LineKind::EntityEnd:
        if (!s.detailPass)
            WriteHeldKeys(s, output);
        break;
    case LineKind::Other: {
        // Outside the entities only comments and blank lines are map text.
        const std::string_view content = LineContent(line);
        if (!content.empty() && !IsComment(content)) {
            if (!s.detailPass)
                ReportLine(*s.run, s.run->lineNumber, "left out", "not map text");
            return LineAction::Dropped;
        }
        break;
    }
    }
    if (s.detailPass)
        return LineAction::Held;
    Write(s, output, line);
    return LineAction::Copied;
}

LineAction FaithfulLine(const MapLine& line, MapOutput& output, void* fields) {
    return StepLine(*static_cast<Q3ToHlFaithfulState*>(fields), line, output);
}

// Reads the input again and writes the world's detail brushes into one func_detail entity, the
// last of the map: the Half-Life compiler keeps them out of the map's structure, as q3map2 does.
int WriteDetailEntity(Q3ToHlFaithfulState& s, MapOutput& output) {
    MapInput* input = OpenMapInput(s.run->inputPath);
    if (!input)
        return CONVERT_NO_INPUT;
    WriteLine(s, output, "{\n\"classname\" \"func_detail\"\n\"zhlt_detaillevel\" \"1\"\n");
    s.detailPass = true;
    s.structure = MapBlocks{};
    s.entities = 0;
    // The reading stops after the last detail brush: the rest of a map is mostly entities.
    unsigned long long lines = 0;
    MapLine line;
    while (lines < s.lastDetailLine && !output.failed && ReadMapLine(*input, line)) {
        StripLeadingSpaces(line);
        s.run->lineNumber = ++lines;
        StepLine(s, line, output);
    }
    const bool failed = input->failed;
    CloseMapFile(input);
    WriteLine(s, output, "}\n");
    // Another file than the first reading saw would give other brushes.
    if (failed || lines != s.lastDetailLine || s.detailWritten != s.run->stats.detailBrushes)
        return CONVERT_READ_FAILED;
    return CONVERT_OK;
}

int FaithfulFinish(MapOutput& output, void* fields) {
    Q3ToHlFaithfulState& s = *static_cast<Q3ToHlFaithfulState*>(fields);
    if (InBlock(s.structure))
        DropBlock(s, s.run->stats.blocksDropped, "block dropped", "end of file");
    if (s.structure.depth > 0) {
        // The map ends inside an entity: close it, or the compiler stops at the end of the file.
        WriteHeldKeys(s, output);
        WriteLine(s, output, "}\n");
    }
    if (s.run->stats.detailBrushes == 0)
        return CONVERT_OK;
    return WriteDetailEntity(s, output);
}

} // namespace

int ConvertQ3ToHlFaithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options) {
    RunContext context{};
    Q3ToHlFaithfulState state;
    state.run = &context;
    state.options = &options;
    int result = RunConversion(inputPath, outputPath, options.reportPath, target,
                               RuleSet{FaithfulLine, &state, FaithfulFinish}, context);
    if (stats)
        *stats = context.stats;
    return result;
}
