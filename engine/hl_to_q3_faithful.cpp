#include "hl_to_q3_faithful.h"

#include "hl_to_q3.h"
#include "run.h"

namespace {

struct HlToQ3FaithfulState {
    RunContext* run;
    const ConvertOptions* options;
    HlToQ3State keys; // entity keys follow the classic rules
};

LineAction FaithfulLine(const MapLine& line, MapOutput& output, void* fields) {
    HlToQ3FaithfulState& state = *static_cast<HlToQ3FaithfulState*>(fields);
    return HlToQ3Line(line, output, state.keys);
}

} // namespace

int ConvertHlToQ3Faithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options) {
    RunContext context{};
    HlToQ3FaithfulState state{&context, &options, {}};
    int result = RunConversion(inputPath, outputPath, options.reportPath, target,
                               RuleSet{FaithfulLine, &state, nullptr}, context);
    if (stats)
        *stats = context.stats;
    return result;
}
