// The report of a faithful run: one tab-separated line for each thing the run could not carry
// over exactly, so that a mapper can find it and mend it by hand.
#pragma once

#include "run.h"

// "LINE\tWHAT\tDETAIL\tDETAIL2", with only the details given. LINE is the input line the entry
// is about. Nothing is written when the run has no report.
void ReportLine(RunContext& run, unsigned long long line, const char* what, const char* detail = nullptr,
                const char* detail2 = nullptr);

// "LINE\tapproximated\tERROR": a face whose texture alignment could only be come near; ERROR is
// the largest texture error over the face's corners, in texels, with two decimals.
void ReportApproximated(RunContext& run, unsigned long long line, double maxErrorTexels);
