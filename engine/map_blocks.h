// The structure of a map, followed line by line: entities in braces, each holding key lines and
// then blocks in braces: brushes, and in Quake 3 maps patchDef2, patchDef3 and brushDef blocks,
// which sit inside a brush's braces and have braces of their own. The faithful rule sets hold
// one block at a time (HeldBlock) and decide what to write when it closes.
#pragma once

#include "maplines.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

enum class LineKind {
    EntityStart, // "{" at the top level
    EntityEnd,   // the "}" that closes an entity
    Key,         // a line of an entity outside its blocks, such as "classname" "light"
    BlockStart,  // "{" inside an entity: a brush, a patch or a brushDef block begins
    BlockLine,   // any line inside a block, its inner braces and keywords included
    BlockEnd,    // the "}" that closes the block
    Other,       // a line outside every entity, or a stray "}" there
};

// Where the lines seen so far have left the map's structure.
struct MapBlocks {
    int depth = 0; // open braces: 1 inside an entity, 2 and more inside a block
};

// The line's first byte that is not white space (tabs too), and its end without the line end
// and trailing white space: the line's text as a map reader sees it.
std::string_view LineContent(const MapLine& line);

// What the line is, given where the earlier lines left the structure; moves the structure on.
// A line is a brace when its content is "{" or "}" alone.
LineKind ClassifyLine(MapBlocks& blocks, const MapLine& line);

// True while a block is open: its lines are BlockLine until its BlockEnd.
inline bool InBlock(const MapBlocks& blocks) {
    return blocks.depth >= 2;
}

// The lines of one block, kept from its BlockStart to its BlockEnd, each with its line end and
// its line number. The storage is kept from block to block, so a map of many brushes allocates
// only while blocks grow; a block of more than kMaxBlockBytes is not held (overflowed).
struct HeldBlock {
    static constexpr std::size_t kMaxBlockBytes = 1 << 20;
    struct Line {
        std::size_t start;
        std::size_t length;
        unsigned long long number;
    };
    std::string text;
    std::vector<Line> lines;
    bool overflowed = false;
};

void ClearBlock(HeldBlock& block);

// Adds a line to the block; past the cap the block is marked overflowed and keeps nothing more.
void HoldLine(HeldBlock& block, const MapLine& line, unsigned long long number);

inline MapLine HeldLine(const HeldBlock& block, std::size_t index) {
    const HeldBlock::Line& line = block.lines[index];
    return MapLine{block.text.data() + line.start, line.length};
}
