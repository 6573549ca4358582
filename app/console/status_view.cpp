/*
 * Feeds step and main-state messages into the core's status model. Row changes pass through the
 * coalescing feed, and only the lines it releases are rendered with the language texts. The main
 * line is compared with the text last shown, so an unchanged line prints nothing.
 */
#include "status_view.h"

#include <cstdio>

#include "platform/local_time.h"
#include "platform/text.h"

namespace console {

StatusView::StatusView(const settings::CIniFileLang& lang, int comType, std::uint64_t intervalMs)
    : texts_(lang, comType), feed_(intervalMs) {}

std::vector<std::string> StatusView::Render(const std::vector<core::StatusLine>& lines) const {
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const core::StatusLine& l : lines)
        out.push_back(core::StatusLineText(texts_, l));
    return out;
}

std::vector<std::string> StatusView::ApplyStep(int row, std::intptr_t state, std::uint64_t nowMs,
                                               std::string_view reason) {
    // The model's change goes through the feed first, so a row changing faster than the interval
    // is folded and printed later through Due() or Flush().
    return Render(feed_.Take(model_.ApplyStep(row, state, nowMs, reason), nowMs));
}

std::vector<std::string> StatusView::Due(std::uint64_t nowMs) {
    return Render(feed_.Due(nowMs));
}

std::vector<std::string> StatusView::Flush(std::uint64_t nowMs) {
    return Render(feed_.Flush(nowMs));
}

std::string StatusView::ApplyMain(int mainState, const std::u16string& gameTitle) {
    if (!model_.ApplyMain(mainState, gameTitle))
        return {};
    std::u16string text = texts_.MainText(model_);
    // A message the model accepts can still render the same text as before; mainShown_ holds what
    // was printed, so that case returns nothing.
    if (text == mainShown_)
        return {};
    mainShown_ = std::move(text);
    return platform::Utf16ToUtf8(mainShown_);
}

std::string TimeStamp() {
    const platform::LocalTime t = platform::LocalTimeNow();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second,
                  t.millisecond);
    return buf;
}

}  // namespace console
