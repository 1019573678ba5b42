/*
 * Builds each report entry as one tab-separated line in a fixed buffer and writes it to the run's
 * report. Fields that do not fit are cut short. An approximated face has its error rendered to two
 * decimals first, then goes through the same path.
 */
#include "report.h"

#include "numbers.h"

#include <cstring>

namespace {

// Appends text to the line being built, as far as it fits.
void Append(char* line, std::size_t& used, std::size_t capacity, const char* text, std::size_t length) {
    // Clips the copy to the room left, so an overlong detail is truncated. Once the buffer is
    // full, later appends copy nothing.
    if (length > capacity - used)
        length = capacity - used;
    std::memcpy(line + used, text, length);
    used += length;
}

void AppendField(char* line, std::size_t& used, std::size_t capacity, const char* text) {
    Append(line, used, capacity, "\t", 1);
    Append(line, used, capacity, text, std::strlen(text));
}

} // namespace

void ReportLine(RunContext& run, unsigned long long line, const char* what, const char* detail,
                const char* detail2) {
    if (!run.report)
        return;
    // Texture names are the longest details; a line holds two of them at most.
    constexpr std::size_t kCapacity = 1024;
    char text[kCapacity];
    char number[kMaxFixedText];
    std::size_t used = 0;
    // Every append is given one byte less than the buffer holds, which keeps room for the newline
    // added after the fields.
    Append(text, used, kCapacity - 1, number, RenderFixed(static_cast<double>(line), 0, number));
    AppendField(text, used, kCapacity - 1, what);
    if (detail)
        AppendField(text, used, kCapacity - 1, detail);
    if (detail2)
        AppendField(text, used, kCapacity - 1, detail2);
    text[used++] = '\n';
    WriteMapLine(*run.report, kCopyLine, {MapLine{text, used}});
}

void ReportApproximated(RunContext& run, unsigned long long line, double maxErrorTexels) {
    if (!run.report)
        return;
    char error[kMaxFixedText + 1];
    // RenderFixed returns the length it wrote, which places the terminator; the extra byte holds
    // it. For example, 0.5 becomes "0.50".
    error[RenderFixed(maxErrorTexels, 2, error)] = '\0';
    ReportLine(run, line, "approximated", error);
}
