// Quake 3 map text to Half-Life map text, faithful mode: the map as a Half-Life compiler needs it.
#pragma once

#include "convert.h"

int ConvertQ3ToHlFaithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options);
