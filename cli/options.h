#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion.h"
#include "conversion_run.h"

namespace tolvanex::cli {

inline constexpr char kProgram[] = "tolvanex-convert";

struct Options {
    ConversionMode mode = ConversionMode::Combined;
    OutputFormat format = OutputFormat::Classic;
    // A shipped format's short name (--format=NAME) or a stylesheet's path (--stylesheet);
    // at most one is set, and then the output goes through that stylesheet.
    std::string shippedFormat;
    std::string stylesheet;
    bool beside = false;
    // The folder of --out; unset means the current folder.
    std::optional<std::string> outFolder;
    // The combined document's path given by --output; "-" is standard output.
    std::optional<std::string> output;
    std::string extension = "vcf";
    bool quiet = false;
    bool verbose = false;
    // The threads that read and build the sources; 0 until chosen, then at least 1.
    unsigned jobs = 0;
    // The PATH arguments in order; "-" is standard input.
    std::vector<std::string> paths;
    // The file of --files0-from, whose NUL-separated names are the PATHs; "-" is standard
    // input.
    std::optional<std::string> files0From;
};

enum class Parsed { Run, Help, Version, ListFormats, Error };

// Reads the command line the GNU way: long options with "=VALUE" or a separate value, short
// options that may be bundled, options anywhere before "--". Prints what is wrong on
// standard error and returns Error for a usage error.
Parsed ParseArguments(int argc, char** argv, Options& options);

// The most threads --jobs takes.
inline constexpr unsigned kMaxJobs = 1024;

// The number of processors this process may run on, at least 1.
unsigned ProcessorCount();

// Reads the NUL-separated PATHs of --files0-from into options.paths; prints what is wrong
// on standard error and returns false when the list cannot be read or holds an empty name
// (or "-" where the list itself is standard input).
bool ReadPathList(Options& options);

// The text of --help.
const char* HelpText();

// The lines printed for a usage error: the usage line and where to find more.
const char* UsageHint();

}  // namespace tolvanex::cli
