// Fuzz target: any bytes as a Half-Life map, converted to Quake 3 in faithful mode, with a report
// and, for inputs with an odd first byte, a texture folder. Checks that the run succeeds, counts
// every line once, writes a bounded output of CR LF lines whose faces are well-formed Quake 3
// faces, and writes a report of well-formed lines about lines of the input.
#include "face_text.h"
#include "map_blocks.h"
#include "map_fuzz.h"

#include <cmath>
#include <string_view>

namespace {

using map_fuzz::Broken;

// No output line is longer than its input line and this: nine points, each of at most the 47
// characters of the longest plain text of a single, five computed values alike, the fixed text
// and the texture folder.
constexpr std::size_t kMaxLineGrowth = 1024;
constexpr const char* kFolder = "halflife";

std::vector<std::string> OutputLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(at));
            break;
        }
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool ReadFinite(FaceCursor& cursor) {
    FaceNumber number;
    return ReadNumber(cursor, number) && IsPlainNumber(number.text) && std::isfinite(number.value);
}

// "( x y z ) ( x y z ) ( x y z ) texture shiftS shiftT rotation scaleS scaleT 0 0 0", every
// number plain and finite.
bool IsQuakeFace(const std::string& line) {
    FaceCursor cursor{line.data(), line.data() + line.size()};
    for (int point = 0; point < 3; ++point) {
        if (!ReadMark(cursor, '('))
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            if (!ReadFinite(cursor))
                return false;
        }
        if (!ReadMark(cursor, ')'))
            return false;
    }
    std::string_view texture;
    if (!ReadToken(cursor, texture))
        return false;
    for (int i = 0; i < 5; ++i) {
        if (!ReadFinite(cursor))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        FaceNumber flag;
        if (!ReadNumber(cursor, flag) || flag.text != "0")
            return false;
    }
    return AtEnd(cursor);
}

void CheckReport(const std::string& report, std::size_t lineCount, const ConvertStats& stats) {
    unsigned long long approximated = 0, leftOut = 0, cutOff = 0;
    for (const std::string& row : OutputLines(report)) {
        const std::size_t tab = row.find('\t');
        if (tab == std::string::npos || tab == 0)
            Broken("a report line starts with a line number and a tab", row, report);
        const unsigned long long number = std::stoull(row.substr(0, tab));
        if (number < 1 || number > lineCount)
            Broken("a report line names a line of the input", row, report);
        const std::string what = row.substr(tab + 1, row.find('\t', tab + 1) - tab - 1);
        if (what == "approximated") {
            const double error = std::stod(row.substr(row.rfind('\t') + 1));
            if (!(error >= 0) || !std::isfinite(error))
                Broken("an approximated face's error is a number of texels", row, report);
            ++approximated;
        } else if (what == "left out") {
            ++leftOut;
        } else if (what == "brush cut off") {
            ++cutOff;
        } else {
            Broken("a report line says what happened", row, report);
        }
    }
    if (approximated != stats.facesApproximated || leftOut != stats.facesLeftOut ||
        cutOff != stats.blocksDropped)
        Broken("the report has a line for each face counted", report, "");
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
    if (size > 0 && (data[0] & 1))
        options.textureFolder = kFolder;
    ConvertStats stats{};
    if (ConvertHlToQ3(in.c_str(), out.c_str(), ProgressTarget{}, &stats, options) != CONVERT_OK)
        Broken("the run converts any map", input, "");

    const std::vector<std::string> lines = map_fuzz::ExpectedLines(input);
    if (stats.linesRead != lines.size())
        Broken("the run reads every line once", input, std::to_string(stats.linesRead));
    if (stats.facesRewritten + stats.lightsRewritten + stats.linesDropped + stats.linesCopied != lines.size())
        Broken("every line is counted once, held ones too", input, "");
    if (stats.facesApproximated > stats.facesRewritten || stats.facesLeftOut > stats.linesDropped)
        Broken("approximated faces are written and faces left out are dropped", input, "");

    const std::string written = map_fuzz::ReadFile(out);
    if (written.size() > 3 * (input.size() + kMaxLineGrowth * lines.size()))
        Broken("the output is bounded by the input", input, written);
    for (const std::string& line : OutputLines(written)) {
        if (line.find('\n') != std::string::npos)
            Broken("every line end is written as CR LF", line, written);
        const std::string_view content = LineContent(MapLine{line.data(), line.size()});
        if (!content.empty() && content[0] == '(' && !IsQuakeFace(line))
            Broken("a face is written as a whole Quake 3 face", line, written);
    }
    CheckReport(map_fuzz::ReadFile(report), lines.size(), stats);
    return 0;
}
