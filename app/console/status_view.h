// What the console shows: the core's status model and its coalescing feed, turned into one text
// line per shown change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/status_feed.h"
#include "core/status_model.h"
#include "settings/ini_file_lang.h"

namespace console {

/// The status rows and the main line as console lines.
class StatusView {
  public:
    /// `lang` gives the texts; `comType` decorates the port row ([SER], [TCP], ...); a row
    /// shows at most one line per `intervalMs`.
    StatusView(const settings::CIniFileLang& lang, int comType, std::uint64_t intervalMs = 1000);

    /// A step message at `nowMs`: the lines to print now (row changes and folded lines due).
    std::vector<std::string> ApplyStep(int row, std::intptr_t state, std::uint64_t nowMs,
                                       std::string_view reason = {});
    /// Folded lines due at `nowMs`.
    std::vector<std::string> Due(std::uint64_t nowMs);
    /// When Due() next has a line (nothing while no line is folded).
    std::optional<std::uint64_t> NextDueMs() const { return feed_.NextDueMs(); }
    /// Every folded line (at exit).
    std::vector<std::string> Flush(std::uint64_t nowMs);

    /// A main-state message; `gameTitle` is the current game's title. The new main line when
    /// it changed, else an empty string.
    std::string ApplyMain(int mainState, const std::u16string& gameTitle);

    const core::StatusModel& model() const { return model_; }

  private:
    std::vector<std::string> Render(const std::vector<core::StatusLine>& lines) const;

    core::StatusModel model_;
    core::StatusTexts texts_;
    core::StatusFeed feed_;
    std::u16string mainShown_;
};

/// Local wall-clock time "HH:MM:SS.mmm" for line prefixes.
std::string TimeStamp();

}  // namespace console
