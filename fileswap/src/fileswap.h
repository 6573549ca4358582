#pragma once

#include <cstdio>

namespace fileswap {

inline constexpr char kUsage[] =
    "Please specify the four arguments. [SourceFile] [DestFile] [ReplaceSource] [RepraceDest]\n";

/// Runs the tool on its command line: copies SourceFile to DestFile line by line with every
/// ReplaceSource replaced by ReplaceDest. Messages go to @p out, errors after opening to @p err.
/// Returns the process exit code: 0 when the copy was written, 1 otherwise.
int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace fileswap
