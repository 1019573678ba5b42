// korvale: converts map text between the Half-Life and Quake 3 dialects from the command line.
#include "convert.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Printed after every usage error message and before the help text, so a usage error always shows
// the accepted forms.
const char kUsage[] =
    "usage: korvale [--quiet | --verbose] [--faithful [--report FILE] [--texture-folder NAME | "
    "--wad LIST]]\n"
    "               (to-q3 | to-hl) INPUT OUTPUT\n";

// Printed to standard output after kUsage by -h or --help; its exit-status sentence matches the
// values that UsageError and main return.
const char kHelp[] =
    "Converts level-editor map text between Half-Life and Quake 3.\n"
    "\n"
    "commands:\n"
    "  to-q3 INPUT OUTPUT   Half-Life map (Valve 220 faces) to Quake 3 map\n"
    "  to-hl INPUT OUTPUT   Quake 3 map to Half-Life map\n"
    "\n"
    "modes:\n"
    "  classic (the default) rewrites each face with a fixed texture and the five texture values\n"
    "  in fixed places, the conversion Korvale has always made, byte for byte:\n"
    "    ( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) C1A0_FLOOR [ 1 0 0 8 ] [ 0 -1 0 4.5 ] 0 0.5 0.5\n"
    "    ( 0.0 0.0 64.0 ) ( 1.0 0.0 64.0 ) ( 0.0 1.0 64.0 ) base_wall/concrete 0 0 0 8 5 0 1 1\n"
    "  faithful (--faithful) writes the map as the other game's compiler needs it: texture names,\n"
    "  texture alignment, tool brushes and full precision kept:\n"
    "    ( 0 0 64 ) ( 1 0 64 ) ( 0 1 64 ) c1a0_floor 8 4.5 0 0.5 0.5 0 0 0\n"
    "\n"
    "options:\n"
    "  -f, --faithful          faithful mode (see above)\n"
    "      --report FILE       faithful: write one tab-separated line per face not converted\n"
    "                          exactly (line, what happened, detail) to FILE\n"
    "      --texture-folder NAME\n"
    "                          faithful to-q3: write textures as NAME/texture\n"
    "      --wad LIST          faithful to-hl: give the worldspawn the key \"wad\" \"LIST\"\n"
    "  -q, --quiet             no progress bar and no summary\n"
    "  -v, --verbose           print the summary line even when output is not a terminal\n"
    "  -h, --help              show this help\n"
    "      --version           show the version\n"
    "\n"
    "OUTPUT is created, or replaced if it exists. A progress bar is drawn on stderr while it\n"
    "is a terminal. Exit status: 0 on success, 1 when the conversion fails, 2 on a usage error.\n";

// None stays only until ParseArguments reads the command word; a successful parse always leaves
// HlToQ3 or Q3ToHl.
enum class Direction { None, HlToQ3, Q3ToHl };

// Filled by ParseArguments and read by main; input and output point into argv itself rather than
// into copies.
struct Options {
    Direction direction = Direction::None;
    const char* input = nullptr;
    const char* output = nullptr;
    // Wins over verbose: main tests it first, both for the bar and for the summary.
    bool quiet = false;
    bool verbose = false;
    // Carries the mode and the three faithful-only values to the conversion unchanged;
    // OptionsProblem checks that they fit the mode and direction.
    ConvertOptions convert;
};

// A bar on stderr that redraws itself in place.
struct ProgressBar {
    // Set by the first drawing, so main knows to end the bar's line before any message or summary
    // follows it.
    bool drawn = false;
};

// context is the ProgressBar that main puts in its ProgressTarget; position runs from 0 to 100, as
// ProgressPosition gives it.
void DrawProgress(void* context, int position) {
    constexpr int kWidth = 40;
    // Integer scaling: position 37 fills 37 * 40 / 100 = 14 cells, and only 100 fills all 40.
    int filled = position * kWidth / 100;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    // The carriage return goes back to the start of the line, so each call overwrites the last bar
    // instead of adding a line.
    std::fprintf(stderr, "\rconverting [%s] %3d%%", bar, position);
    std::fflush(stderr);
    static_cast<ProgressBar*>(context)->drawn = true;
}

// Returns 2 so that a caller can return its value directly as the exit status.
int UsageError(const char* problem) {
    std::fprintf(stderr, "korvale: %s\n%s", problem, kUsage);
    return 2;
}

// An option that takes a value, as "--name VALUE" or "--name=VALUE". Returns false when `arg`
// is not this option; sets `problem` when it is but its value is missing.
bool ValueOption(const char* name, int argc, char** argv, int& i, const char*& value, const char*& problem) {
    const char* arg = argv[i];
    std::size_t length = std::strlen(name);
    // Matches only the start of the argument; the test of the next character below rejects a
    // longer option such as "--wadx" that merely begins with the name.
    if (std::strncmp(arg, name, length) != 0)
        return false;
    // "--name=VALUE": the value is the rest of the same argument, and may be empty.
    if (arg[length] == '=') {
        value = arg + length + 1;
    } else if (arg[length] != '\0') {
        return false;
    } else if (i + 1 < argc) {
        // "--name VALUE": takes the next argument and moves the caller's loop index past it, even
        // when that argument begins with "-".
        value = argv[++i];
    } else {
        problem = "an option needs a value";
        return true;
    }
    // Both forms can give an empty value, as "--wad=" does, and that is reported as a problem
    // rather than treated as no option.
    if (*value == '\0')
        problem = "an option's value is empty";
    return true;
}

// Options that only faithful mode, or only one direction, has a use for.
const char* OptionsProblem(const Options& options) {
    // The checks run in order, so for the same option a mode problem is reported before a
    // direction problem.
    const ConvertOptions& convert = options.convert;
    bool faithful = convert.mode == ConvertMode::Faithful;
    if (!faithful && (convert.reportPath || convert.textureFolder || convert.wadList))
        return "--report, --texture-folder and --wad need --faithful";
    if (convert.textureFolder && options.direction != Direction::HlToQ3)
        return "--texture-folder is for to-q3";
    if (convert.wadList && options.direction != Direction::Q3ToHl)
        return "--wad is for to-hl";
    return nullptr;
}

// Returns -1 when the arguments are good, or the exit status to leave with.
int ParseArguments(int argc, char** argv, Options& options) {
    // At most three operands: the command, INPUT and OUTPUT; a fourth is refused before it is
    // stored.
    const char* operands[3];
    int count = 0;
    // Set by "--": every later argument, even one starting with "-", becomes an operand.
    bool onlyOperands = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" is not an option, so it goes to the operands as a path.
        if (!onlyOperands && arg[0] == '-' && arg[1] != '\0') {
            const char* problem = nullptr;
            // Each ValueOption call either claims the argument or leaves it to the later tests; a
            // repeated option keeps its last value.
            if (ValueOption("--report", argc, argv, i, options.convert.reportPath, problem) ||
                ValueOption("--texture-folder", argc, argv, i, options.convert.textureFolder, problem) ||
                ValueOption("--wad", argc, argv, i, options.convert.wadList, problem)) {
                if (problem)
                    return UsageError(problem);
            } else if (std::strcmp(arg, "-f") == 0 || std::strcmp(arg, "--faithful") == 0) {
                options.convert.mode = ConvertMode::Faithful;
            } else if (std::strcmp(arg, "--") == 0) {
                onlyOperands = true;
            } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
                std::fputs(kUsage, stdout);
                std::fputs(kHelp, stdout);
                // Help and version end parsing at once with status 0, whatever other arguments
                // come before or after them.
                return 0;
            } else if (std::strcmp(arg, "--version") == 0) {
                std::printf("korvale %s\n", KORVALE_VERSION);
                return 0;
            } else if (std::strcmp(arg, "-q") == 0 || std::strcmp(arg, "--quiet") == 0) {
                options.quiet = true;
            } else if (std::strcmp(arg, "-v") == 0 || std::strcmp(arg, "--verbose") == 0) {
                options.verbose = true;
            } else {
                std::fprintf(stderr, "korvale: unknown option '%s'\n%s", arg, kUsage);
                return 2;
            }
            // Options and operands may be mixed in any order; only operands advance count.
            continue;
        }
        if (count == 3)
            return UsageError("too many arguments");
        operands[count++] = arg;
    }
    if (count == 0)
        return UsageError("no command given");
    // The command is checked before the operand count, so "korvale foo" reports the unknown
    // command rather than missing paths.
    if (std::strcmp(operands[0], "to-q3") == 0)
        options.direction = Direction::HlToQ3;
    else if (std::strcmp(operands[0], "to-hl") == 0)
        options.direction = Direction::Q3ToHl;
    else {
        std::fprintf(stderr, "korvale: unknown command '%s'\n%s", operands[0], kUsage);
        return 2;
    }
    if (count < 3)
        return UsageError("INPUT and OUTPUT are both needed");
    options.input = operands[1];
    options.output = operands[2];
    // Runs last, once the direction is known, because two of its checks depend on it.
    if (const char* problem = OptionsProblem(options))
        return UsageError(problem);
    // -1 is outside every exit status in use, so main can tell "go on" from "exit with this".
    return -1;
}

// The file a failure is about, to print beside its message.
const char* FailedPath(int result, const Options& options) {
    // CONVERT_SAME_FILE is not handled here, because main prints both paths for it.
    switch (result) {
    case CONVERT_NO_INPUT:
    case CONVERT_READ_FAILED:
        return options.input;
    case CONVERT_NO_OUTPUT:
    case CONVERT_WRITE_FAILED:
        return options.output;
    default:
        // Any other failure has no single path, and main then prints only its code.
        return nullptr;
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    int status = ParseArguments(argc, argv, options);
    if (status >= 0)
        return status;

    ProgressBar bar;
    // The bar starts unused: while setPosition stays null, the conversion's progress reports do
    // nothing.
    ProgressTarget target{nullptr, &bar};
    // Drawn only when stderr is a terminal, so a redirected stderr gets no carriage-return lines.
    if (!options.quiet && isatty(STDERR_FILENO))
        target.setPosition = DrawProgress;

    ConvertStats stats{};
    int result = options.direction == Direction::HlToQ3
                     ? ConvertHlToQ3(options.input, options.output, target, &stats, options.convert)
                     : ConvertQ3ToHl(options.input, options.output, target, &stats, options.convert);
    // Ends the bar's line so that the message or summary below starts on a fresh one.
    if (bar.drawn)
        std::fputc('\n', stderr);

    const ResultMessage* message = FindResultMessage(result);
    if (result != CONVERT_OK) {
        const char* path = FailedPath(result, options);
        // The same-file failure concerns both paths, so both are printed.
        if (result == CONVERT_SAME_FILE)
            std::fprintf(stderr, "korvale: %s (%s, %s)\n", message->text, options.input, options.output);
        else if (path)
            std::fprintf(stderr, "korvale: %s (%s)\n", message->text, path);
        else
            std::fprintf(stderr, "korvale: conversion failed with code %d\n", result);
        // Every conversion failure exits with 1, which keeps it apart from 2 for usage errors.
        return 1;
    }
    // The summary goes to stdout: by default only to a terminal, with --verbose to a file or pipe
    // as well, and never with --quiet.
    if (!options.quiet && (options.verbose || isatty(STDOUT_FILENO))) {
        ConvertDirection direction =
            options.direction == Direction::HlToQ3 ? ConvertDirection::HlToQ3 : ConvertDirection::Q3ToHl;
        // The message text for CONVERT_OK comes first, then the counts joined by ", "; faithful
        // mode adds its extra counts.
        std::printf("%s %s\n", message->text,
                    SummaryCounts(stats, direction, options.convert.mode, ", ").c_str());
    }
    return 0;
}
