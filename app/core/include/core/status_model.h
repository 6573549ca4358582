/// @file status_model.h
/// @brief What the status rows and the main status line show, kept one way for every front end:
/// the rows' clearing rules, every change with its count and reason, and the texts.
///
/// A front end feeds the step and main-state messages it receives into a StatusModel and draws
/// from it (the window program its table, the console its lines through a StatusFeed), so no
/// front end carries its own copy of these rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/status_messages.h"
#include "settings/ini_file_lang.h"

namespace core {

/// One status row as the model keeps it.
struct StatusRow {
    std::intptr_t state = kStateBlank;
    /// Why the row is in its state (UTF-8), empty when nobody said. Cleared with the row.
    std::string reason;
    /// How often the state or the reason changed since the model was made.
    std::uint64_t changes = 0;
    /// Clock time (ms) of the last change.
    std::uint64_t changedAtMs = 0;
};

/// One change of one row.
struct RowChange {
    int row = 0;
    std::intptr_t before = kStateBlank;
    std::intptr_t after = kStateBlank;
    std::string reason;  ///< the row's reason after the change
    std::uint64_t atMs = 0;
};

/// The eleven rows and the main line. Not locked: it belongs to the front end's thread.
class StatusModel {
  public:
    /// Most dots a repeated search adds to the main line (the line never exceeds 11 characters).
    static constexpr int kMaxSearchDots = 10;

    /// A step message. Rows `row`..10 are cleared, except that an OK on data read keeps motion
    /// set and data send, and an OK on motion set keeps data send (those rows repeat OK every
    /// tick and must not flicker); then `row` takes `state` and `reason`. Returns every row whose
    /// state or reason changed, in row order. Rows outside 0..10 change nothing.
    std::vector<RowChange> ApplyStep(int row, std::intptr_t state, std::uint64_t nowMs,
                                     std::string_view reason = {});

    /// A main-state message with the current game's title. True when what the main line shows
    /// may have changed: another state, another title, or one more search dot. Unknown states
    /// are ignored.
    bool ApplyMain(int mainState, std::u16string_view gameTitle);

    const StatusRow& row(int r) const { return rows_.at(static_cast<size_t>(r)); }
    int mainState() const { return mainState_; }
    /// Search messages that followed the first one of an unbroken run of them (capped).
    int searchDots() const { return searchDots_; }
    const std::u16string& gameTitle() const { return gameTitle_; }

  private:
    std::array<StatusRow, kStepCount> rows_{};
    int mainState_ = 0;
    int searchDots_ = 0;
    std::u16string gameTitle_;
};

/// The texts of the rows and the main line in the program's language.
class StatusTexts {
  public:
    /// `comType` decorates the port row ([SER], [TCP], [ECAT], [MNET]).
    StatusTexts(const settings::CIniFileLang& lang, int comType);

    /// Name of a row ("Port open").
    std::u16string RowName(int row) const;
    /// What a row shows for `state` ("NG [TCP]", "Search", "105", "3 [ECAT]"); blank for 0.
    std::u16string StateText(int row, std::intptr_t state) const;
    /// "<n> <name>: <state>" as one UTF-8 line, n counted from 1 and right-aligned.
    std::string RowLine(int row, std::intptr_t state) const;
    /// The main line: the state's text, a repeated search with its dots (at most 11
    /// characters), the game's title while one is found; empty for no state yet.
    std::u16string MainText(const StatusModel& model) const;

  private:
    const settings::CIniFileLang& lang_;
    int comType_;
};

}  // namespace core
