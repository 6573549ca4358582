/*
 * Implements the text helpers: ReplaceAll rebuilds a line from unmatched spans and replacement
 * text, and StripQuotes drops double quotes from a path.
 */
#include "replace.h"

namespace fileswap {

std::string ReplaceAll(std::string_view line, std::string_view from, std::string_view to) {
    // Without this guard, find of an empty text would hit at pos every time and pos would never
    // advance.
    if (from.empty()) {
        return std::string(line);
    }
    std::string out;
    out.reserve(line.size());
    size_t pos = 0;
    for (size_t hit = line.find(from); hit != std::string_view::npos; hit = line.find(from, pos)) {
        out.append(line.substr(pos, hit - pos));
        out.append(to);
        // Resuming past the whole match prevents overlap: "aaa" with "aa" hits at 0, resumes at 2,
        // and yields "ba".
        pos = hit + from.size();
    }
    out.append(line.substr(pos));
    return out;
}

std::string StripQuotes(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        if (c != '"') {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace fileswap
