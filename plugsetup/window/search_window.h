/// @file search_window.h
/// @brief The folder search window: the game's Steam folder in every library that has it, to
/// pick one as the game's folder.
#pragma once

#include <QDialog>

#include <filesystem>
#include <optional>
#include <vector>

#include "settings/ini_file_lang.h"

class QTreeWidget;

namespace plugsetup {

class SearchWindow final : public QDialog {
  public:
    SearchWindow(const std::vector<std::filesystem::path>& found,
                 const settings::CIniFileLang& language, QWidget* parent = nullptr);

    /// The folder chosen with the select button; nothing before that.
    const std::optional<std::filesystem::path>& chosen() const { return chosen_; }

    /// "<count> folder found", or "folder not found" for none.
    static QString Heading(size_t count, const settings::CIniFileLang& language);

  private:
    void Select();

    std::vector<std::filesystem::path> found_;
    QTreeWidget* list_ = nullptr;
    std::optional<std::filesystem::path> chosen_;
};

}  // namespace plugsetup
