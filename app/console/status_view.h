// What the console shows: the status rows and the main status line, kept by the rules of the
// status tab, turned into one text line per change.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/ini_file_lang.h"

namespace console {

/// The eleven status rows and the main line, as the status tab keeps them.
class StatusView {
  public:
    /// `lang` gives the texts; `comType` decorates the port row ([SER], [TCP], ...).
    StatusView(const settings::CIniFileLang& lang, int comType);

    /// A step message: rows r..10 are cleared (except that an OK on row 8 keeps rows 9 and 10,
    /// and an OK on row 9 keeps row 10), then row r takes `state`. Returns a line for every
    /// row whose state changed, in row order. Rows above 10 are ignored.
    std::vector<std::string> ApplyStep(int row, intptr_t state);

    /// A main-state message; `gameTitle` is the current game's title. Returns the new main
    /// line when it changed, else an empty string. A repeated "search" adds a dot until the
    /// line has 11 characters.
    std::string ApplyMain(int mainState, const std::u16string& gameTitle);

    /// The text of one row as the status tab would show it: "<n> <operation>: <state>".
    std::string RowText(int row) const;

    intptr_t state(int row) const { return rows_[row]; }
    const std::u16string& mainLine() const { return main_; }

  private:
    std::u16string StateText(int row, intptr_t state) const;

    const settings::CIniFileLang& lang_;
    int comType_;
    std::array<intptr_t, 11> rows_{};
    int lastMain_ = 0;
    std::u16string main_;
};

/// Local wall-clock time "HH:MM:SS.mmm" for line prefixes.
std::string TimeStamp();

}  // namespace console
