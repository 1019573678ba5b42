#include "q3_to_hl_faithful.h"

#include "q3_to_hl.h"
#include "run.h"

namespace {

struct Q3ToHlFaithfulState {
    RunContext* run;
    const ConvertOptions* options;
    Q3ToHlState keys; // entity keys follow the classic rules
};

LineAction FaithfulLine(const MapLine& line, MapOutput& output, void* fields) {
    Q3ToHlFaithfulState& state = *static_cast<Q3ToHlFaithfulState*>(fields);
    return Q3ToHlLine(line, output, state.keys);
}

} // namespace

int ConvertQ3ToHlFaithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options) {
    RunContext context{};
    Q3ToHlFaithfulState state{&context, &options, {}};
    int result = RunConversion(inputPath, outputPath, options.reportPath, target,
                               RuleSet{FaithfulLine, &state, nullptr}, context);
    if (stats)
        *stats = context.stats;
    return result;
}
