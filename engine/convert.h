// The conversion runs of both directions, in either mode.
#pragma once

#include "progress.h"
#include "result.h"

#include <string>

// Classic is the conversion as it has always been, byte for byte. Faithful writes the map as the
// other game's compiler needs it: texture names, texture alignment, tool brushes and precision
// kept, structures the other game lacks handled.
enum class ConvertMode { Classic, Faithful };

enum class ConvertDirection { HlToQ3, Q3ToHl };

struct ConvertOptions {
    ConvertMode mode = ConvertMode::Classic;
    // Faithful mode only; null for none.
    const char* reportPath = nullptr;    // one line per face not converted exactly
    const char* textureFolder = nullptr; // Half-Life to Quake 3: the folder of the non-tool textures
    const char* wadList = nullptr;       // Quake 3 to Half-Life: the worldspawn's "wad" value
};

// What a run did. The line counts come from every run; the rest only from faithful runs.
struct ConvertStats {
    unsigned long long linesRead;
    unsigned long long facesRewritten;
    unsigned long long lightsRewritten;
    unsigned long long linesDropped;
    unsigned long long linesCopied;

    unsigned long long facesApproximated; // texture alignment the other dialect can only come near
    unsigned long long facesLeftOut;      // incomplete faces, and faces whose points make no plane
    unsigned long long texturesMapped;    // distinct texture names written
    unsigned long long texturesRenamed;   // names cut or changed to suit the other game
    unsigned long long patchesDropped;
    unsigned long long volumesDropped; // brushes of volume shaders the other game has no use for
    unsigned long long brushDefFaces;  // faces of brushDef blocks, written with the default projection
    unsigned long long brushesFixed;   // brushes whose tool contents had to change to compile
    unsigned long long detailBrushes;  // brushes moved into the detail entity
    unsigned long long blocksDropped;  // blocks cut off by the end of the file or over the size cap
};

// Each converts the map at inputPath into the map at outputPath, reports progress to target,
// and returns a result code (result.h). When stats is given it receives the counts. These two
// are the classic conversion.
int ConvertHlToQ3(const char* inputPath, const char* outputPath, ProgressTarget target,
                  ConvertStats* stats = nullptr);
int ConvertQ3ToHl(const char* inputPath, const char* outputPath, ProgressTarget target,
                  ConvertStats* stats = nullptr);

// The same in the mode the options choose.
int ConvertHlToQ3(const char* inputPath, const char* outputPath, ProgressTarget target, ConvertStats* stats,
                  const ConvertOptions& options);
int ConvertQ3ToHl(const char* inputPath, const char* outputPath, ProgressTarget target, ConvertStats* stats,
                  const ConvertOptions& options);

// The counts of a successful run as the front ends show them, each as "N what", joined by
// `separator`: the line counts, then in faithful mode what that direction's rules count.
std::string SummaryCounts(const ConvertStats& stats, ConvertDirection direction, ConvertMode mode,
                          const char* separator);
