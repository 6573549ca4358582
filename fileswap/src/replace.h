#pragma once

#include <string>
#include <string_view>

namespace fileswap {

/// Replaces every occurrence of @p from in @p line by @p to, scanning left to right without
/// overlap and without rescanning inserted text. An empty @p from replaces nothing.
std::string ReplaceAll(std::string_view line, std::string_view from, std::string_view to);

/// Removes every double-quote character, wherever it stands ("C:\a b\x.txt" -> C:\a b\x.txt).
std::string StripQuotes(std::string_view path);

}  // namespace fileswap
