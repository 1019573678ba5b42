// Fuzz target: any bytes as a Quake 3 map, converted to Half-Life in faithful mode, with a report.
// The run must succeed, write a map the Half-Life compiler can parse (braces that balance, every
// face inside a brush in the Valve 220 form with a name it takes, nothing else in a brush but
// comments), stay within a bound of the input's size, count every line once, and write a report of
// well-formed lines about lines of the input.
#include "face_text.h"
#include "map_blocks.h"
#include "map_fuzz.h"

#include <cstring>
#include <sstream>

namespace {

using map_fuzz::Broken;

constexpr const char* kReportWords[] = {
    "left out\tincomplete",
    "left out\tno plane",
    "left out\tnot map text",
    "renamed\t",
    "approximated\t",
    "patch dropped",
    "volume dropped",
    "block dropped\t",
    "origin dropped",
    "contents fixed",
    "sky to NULL",
};

bool ReadNumbers(FaceCursor& cursor, int count) {
    FaceNumber number;
    for (int i = 0; i < count; ++i) {
        if (!ReadNumber(cursor, number) || !IsPlainNumber(number.text))
            return false;
    }
    return true;
}

// "( x y z ) ( x y z ) ( x y z ) NAME [ x y z offset ] [ x y z offset ] rotation uscale vscale",
// every number plain, the name of 1 to 15 bytes.
bool IsValveFace(std::string_view content) {
    FaceCursor cursor{content.data(), content.data() + content.size()};
    FaceNumber points[9];
    std::string_view name;
    if (!ReadFacePoints(cursor, points) || !ReadToken(cursor, name) || name.size() > 15)
        return false;
    for (const FaceNumber& point : points) {
        if (!IsPlainNumber(point.text))
            return false;
    }
    return ReadMark(cursor, '[') && ReadNumbers(cursor, 4) && ReadMark(cursor, ']') &&
           ReadMark(cursor, '[') && ReadNumbers(cursor, 4) && ReadMark(cursor, ']') &&
           ReadNumbers(cursor, 3) && AtEnd(cursor);
}

void CheckMap(const std::string& output, const std::string& input) {
    MapBlocks blocks;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        const std::string line = output.substr(start, end - start);
        start = end;
        const MapLine mapLine{line.data(), line.size()};
        const std::string_view content = LineContent(mapLine);
        const bool face = !content.empty() && content[0] == '(';
        switch (ClassifyLine(blocks, mapLine)) {
        case LineKind::BlockLine:
            if (!face && !content.empty() && content.substr(0, 2) != "//")
                Broken("a brush holds only faces and comments", input, line);
            [[fallthrough]];
        case LineKind::BlockStart:
        case LineKind::BlockEnd:
            if (face && !IsValveFace(content))
                Broken("a face is written in the Valve 220 form", input, line);
            break;
        case LineKind::Other:
            if (content == "}")
                Broken("braces balance", input, output);
            [[fallthrough]];
        default:
            if (face)
                Broken("a face is written inside a brush", input, line);
        }
    }
    if (blocks.depth != 0)
        Broken("every brace is closed", input, output);
}

void CheckReport(const std::string& report, unsigned long long lines, const std::string& input) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.back() != '\r')
            Broken("report lines end in CR LF", input, report);
        line.pop_back();
        const std::size_t tab = line.find('\t');
        const std::string number = line.substr(0, tab);
        if (tab == std::string::npos || number.empty() ||
            number.find_first_not_of("0123456789") != std::string::npos || std::stoull(number) == 0 ||
            std::stoull(number) > lines)
            Broken("a report line starts with a line of the input", input, line);
        const std::string rest = line.substr(tab + 1);
        bool known = false;
        for (const char* word : kReportWords)
            known = known || rest.compare(0, std::strlen(word), word) == 0;
        if (!known)
            Broken("a report line says what happened", input, line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const map_fuzz::Files& files = map_fuzz::Scratch();
    const std::string in = files("in.map"), out = files("out.map"), report = files("report.tsv");
    const std::string input(reinterpret_cast<const char*>(data), size);
    map_fuzz::WriteFile(in, input);
    ConvertOptions options;
    options.mode = ConvertMode::Faithful;
    options.reportPath = report.c_str();
    options.wadList = "fuzz.wad";
    ConvertStats stats{};
    if (ConvertQ3ToHl(in.c_str(), out.c_str(), ProgressTarget{}, &stats, options) != CONVERT_OK)
        Broken("the run converts any map", input, "");
    const std::string output = map_fuzz::ReadFile(out);
    // A number of a few bytes can be written as the 40 digits of a single near its largest.
    if (output.size() > 16 * size + 1024)
        Broken("the output stays within a bound of the input", input, output);
    if (stats.facesRewritten + stats.lightsRewritten + stats.linesDropped + stats.linesCopied !=
        stats.linesRead)
        Broken("every line is counted once", input, std::to_string(stats.linesRead));
    CheckMap(output, input);
    CheckReport(map_fuzz::ReadFile(report), stats.linesRead, input);
    return 0;
}
