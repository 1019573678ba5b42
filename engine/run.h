// The conversion run shared by both directions and both modes: each rule set supplies only its
// per-line step, and may hold lines back until it has seen enough of the map to write them.
#pragma once

#include "convert.h"
#include "maplines.h"

// What a rule set did with one line. A held line is written or dropped later by the rule set,
// which then counts it itself (CountLine).
enum class LineAction { FaceRewritten, LightRewritten, Dropped, Copied, Held };

// What a run shares with its rule set besides the lines.
struct RunContext {
    const char* inputPath;
    unsigned long long lineNumber; // of the line being handed to the step, from 1
    ConvertStats stats;
    MapOutput* report; // open while the run has a report to write, else null
};

void CountLine(ConvertStats& stats, LineAction action);

// A direction's per-line step and the fields it carries from line to line. finish, when there
// is one, runs after the last line of a run that has not failed: it writes what the rule set
// still holds and returns a result code.
struct RuleSet {
    LineAction (*step)(const MapLine& line, MapOutput& output, void* state);
    void* state;
    int (*finish)(MapOutput& output, void* state);
};

// Opens both files (and the report, when reportPath is given), counts the input's lines, then
// hands each line, its leading spaces removed, to the rule set while reporting progress.
// Returns a result code; context.stats holds the counts.
int RunConversion(const char* inputPath, const char* outputPath, const char* reportPath,
                  ProgressTarget target, RuleSet rules, RunContext& context);

// The run with a direction's per-line step and a fresh State, whose fields start at zero.
template <typename State, LineAction (*Line)(const MapLine&, MapOutput&, State&)>
int RunRules(const char* inputPath, const char* outputPath, ProgressTarget target, ConvertStats* stats) {
    State state{};
    auto step = [](const MapLine& line, MapOutput& output, void* fields) {
        return Line(line, output, *static_cast<State*>(fields));
    };
    RunContext context{};
    int result =
        RunConversion(inputPath, outputPath, nullptr, target, RuleSet{step, &state, nullptr}, context);
    if (stats)
        *stats = context.stats;
    return result;
}
