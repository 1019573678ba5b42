/*
 * Classifies map lines by brace depth and keeps one block's lines in a single text buffer.
 * ClassifyLine moves the depth one brace at a time. HoldLine appends each line and records where
 * it starts, its length and its line number. ClearBlock resets the buffer for the next block.
 */
#include "map_blocks.h"

std::string_view LineContent(const MapLine& line) {
    std::size_t begin = 0;
    std::size_t end = line.length;
    while (begin < end && IsMapSpace(line.text[begin]))
        ++begin;
    while (end > begin && IsMapSpace(line.text[end - 1]))
        --end;
    return std::string_view(line.text + begin, end - begin);
}

LineKind ClassifyLine(MapBlocks& blocks, const MapLine& line) {
    const std::string_view content = LineContent(line);
    if (content == "{") {
        ++blocks.depth;
        if (blocks.depth == 1)
            return LineKind::EntityStart;
        // Depth 2 opens a block; an inner brace, such as a patch's at depth 3, stays a BlockLine.
        return blocks.depth == 2 ? LineKind::BlockStart : LineKind::BlockLine;
    }
    if (content == "}") {
        // A stray "}" leaves the depth at 0 instead of letting it go negative.
        if (blocks.depth == 0)
            return LineKind::Other;
        --blocks.depth;
        if (blocks.depth == 0)
            return LineKind::EntityEnd;
        return blocks.depth == 1 ? LineKind::BlockEnd : LineKind::BlockLine;
    }
    if (blocks.depth == 0)
        return LineKind::Other;
    return blocks.depth == 1 ? LineKind::Key : LineKind::BlockLine;
}

void ClearBlock(HeldBlock& block) {
    block.text.clear();
    block.lines.clear();
    block.overflowed = false;
}

void HoldLine(HeldBlock& block, const MapLine& line, unsigned long long number) {
    if (block.overflowed)
        return;
    // Past the cap, everything held is dropped, and later lines are ignored until ClearBlock
    // resets the flag.
    if (block.text.size() + line.length > HeldBlock::kMaxBlockBytes) {
        block.overflowed = true;
        block.text.clear();
        block.lines.clear();
        return;
    }
    block.lines.push_back(HeldBlock::Line{block.text.size(), line.length, number});
    block.text.append(line.text, line.length);
}
