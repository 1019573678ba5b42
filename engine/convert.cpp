#include "run.h"

#include "hl_to_q3_faithful.h"
#include "q3_to_hl_faithful.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// True when the file at `path` opens for reading.
bool Opens(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// True when the output path may name the input file itself, by whatever path: opening it for
// writing would cut the input to nothing before it is read. The paths go to the C library as
// they are, but the comparison needs them converted to the file system's own names. Where a
// name does not convert faithfully (a file opens, yet its converted name finds nothing, as with
// a code page the conversion does not know), only an output that does not open for reading is
// surely not the input, which has just opened.
bool MayBeSameFile(const char* inputPath, const char* outputPath) {
    try {
        const std::filesystem::path input(inputPath), output(outputPath);
        std::error_code error;
        if (std::filesystem::equivalent(input, output, error))
            return true;
        if (std::filesystem::exists(input, error) && std::filesystem::exists(output, error))
            return false;
    } catch (const std::exception&) {
        // A name that does not convert at all: decided as one that converts unfaithfully.
    }
    return Opens(outputPath);
}

void Report(ProgressTarget target, int position) {
    if (target.setPosition)
        target.setPosition(target.context, position);
}

// First pass: the number of lines the second pass will see.
bool CountLines(MapInput& input, unsigned long long& count) {
    count = CountMapLines(input);
    return !input.failed;
}

int Fail(int result, MapInput* input, MapOutput* output, MapOutput* report = nullptr) {
    if (input)
        CloseMapFile(input);
    if (output)
        CloseMapFile(output);
    if (report)
        CloseMapFile(report);
    return result;
}

} // namespace

void CountLine(ConvertStats& stats, LineAction action) {
    switch (action) {
    case LineAction::FaceRewritten:
        ++stats.facesRewritten;
        break;
    case LineAction::LightRewritten:
        ++stats.lightsRewritten;
        break;
    case LineAction::Dropped:
        ++stats.linesDropped;
        break;
    case LineAction::Copied:
        ++stats.linesCopied;
        break;
    case LineAction::Held:
        break;
    }
}

int ProgressPosition(unsigned long long processed, unsigned long long total) {
    if (processed >= total)
        return 100;
    return static_cast<int>(processed * 100 / total);
}

int RunConversion(const char* inputPath, const char* outputPath, const char* reportPath,
                  ProgressTarget target, RuleSet rules, RunContext& context) {
    context.inputPath = inputPath;
    ConvertStats& tally = context.stats;
    Report(target, 0);

    MapInput* input = OpenMapInput(inputPath);
    if (!input)
        return CONVERT_NO_INPUT;
    if (MayBeSameFile(inputPath, outputPath) || (reportPath && MayBeSameFile(inputPath, reportPath)))
        return Fail(CONVERT_SAME_FILE, input, nullptr);
    // Counting first means an input that cannot be read (a folder, a failing disk) is found
    // before the output is opened, which would cut an existing output to nothing.
    unsigned long long total = 0;
    if (!CountLines(*input, total))
        return Fail(CONVERT_READ_FAILED, input, nullptr);
    MapOutput* output = OpenMapOutput(outputPath);
    if (!output)
        return Fail(CONVERT_NO_OUTPUT, input, nullptr);
    if (reportPath) {
        context.report = OpenMapOutput(reportPath);
        if (!context.report)
            return Fail(CONVERT_NO_OUTPUT, input, output);
    }
    CloseMapFile(input);
    input = OpenMapInput(inputPath);
    if (!input)
        return Fail(CONVERT_NO_INPUT, nullptr, output, context.report);

    int position = 0;
    MapLine line;
    while (!output->failed && ReadMapLine(*input, line)) {
        StripLeadingSpaces(line);
        context.lineNumber = tally.linesRead + 1;
        CountLine(tally, rules.step(line, *output, rules.state));
        ++tally.linesRead;
        int next = ProgressPosition(tally.linesRead, total);
        if (next != position) {
            position = next;
            Report(target, position);
        }
    }
    // A second pass that sees other lines than the first (a pipe read twice, or a file changed
    // in between) has not converted the input that was counted: report it, never success.
    bool readFailed = input->failed || (!output->failed && tally.linesRead != total);
    CloseMapFile(input);
    int finished = CONVERT_OK;
    if (rules.finish && !readFailed && !output->failed)
        finished = rules.finish(*output, rules.state);
    bool written = CloseMapFile(output);
    if (context.report && !CloseMapFile(context.report))
        written = false;
    context.report = nullptr;
    if (!written)
        return CONVERT_WRITE_FAILED;
    if (readFailed)
        return CONVERT_READ_FAILED;
    return finished;
}

int ConvertHlToQ3(const char* inputPath, const char* outputPath, ProgressTarget target, ConvertStats* stats,
                  const ConvertOptions& options) {
    if (options.mode == ConvertMode::Faithful)
        return ConvertHlToQ3Faithful(inputPath, outputPath, target, stats, options);
    return ConvertHlToQ3(inputPath, outputPath, target, stats);
}

int ConvertQ3ToHl(const char* inputPath, const char* outputPath, ProgressTarget target, ConvertStats* stats,
                  const ConvertOptions& options) {
    if (options.mode == ConvertMode::Faithful)
        return ConvertQ3ToHlFaithful(inputPath, outputPath, target, stats, options);
    return ConvertQ3ToHl(inputPath, outputPath, target, stats);
}

namespace {

void AddCount(std::string& text, const char* separator, unsigned long long count, const char* what) {
    if (!text.empty())
        text += separator;
    text += std::to_string(count);
    text += ' ';
    text += what;
}

} // namespace

std::string SummaryCounts(const ConvertStats& stats, ConvertDirection direction, ConvertMode mode,
                          const char* separator) {
    std::string text;
    AddCount(text, separator, stats.linesRead, "lines read");
    AddCount(text, separator, stats.facesRewritten, "faces rewritten");
    AddCount(text, separator, stats.lightsRewritten, "lights rewritten");
    AddCount(text, separator, stats.linesDropped, "lines dropped");
    AddCount(text, separator, stats.linesCopied, "lines copied");
    if (mode == ConvertMode::Classic)
        return text;
    AddCount(text, separator, stats.facesApproximated, "faces approximated");
    AddCount(text, separator, stats.facesLeftOut, "faces left out");
    AddCount(text, separator, stats.texturesMapped, "textures mapped");
    if (direction == ConvertDirection::Q3ToHl) {
        AddCount(text, separator, stats.texturesRenamed, "textures renamed");
        AddCount(text, separator, stats.patchesDropped, "patches dropped");
        AddCount(text, separator, stats.volumesDropped, "volumes dropped");
        AddCount(text, separator, stats.brushDefFaces, "brushDef faces");
        AddCount(text, separator, stats.brushesFixed, "brushes fixed");
        AddCount(text, separator, stats.detailBrushes, "detail brushes");
        AddCount(text, separator, stats.blocksDropped, "blocks dropped");
    }
    return text;
}
