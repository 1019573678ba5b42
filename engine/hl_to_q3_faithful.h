// Half-Life map text to Quake 3 map text, faithful mode: the map as a Quake 3 compiler needs it.
#pragma once

#include "convert.h"

int ConvertHlToQ3Faithful(const char* inputPath, const char* outputPath, ProgressTarget target,
                          ConvertStats* stats, const ConvertOptions& options);
