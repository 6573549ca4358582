/// @file tab_pages.h
/// @brief The four pages of the main window's tab control. Each page only draws: the main
/// window decides what the rows say and what the buttons do.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "settings/ini_file_lang.h"

class QPushButton;
class QTableWidget;

namespace rigwin {

/// A report list: fixed columns, rows of text, no editing.
QTableWidget* MakeReportList(QWidget* parent, const char* objectName,
                             const std::vector<int>& columnWidths);

/// Status page (report list idc1017): eleven rows, "1".."11", the step's name, its state.
class StatusPage final : public QWidget {
  public:
    explicit StatusPage(QWidget* parent);
    void SetHeaders(const settings::CIniFileLang& lang);
    void SetRowName(int row, const QString& name);
    /// The state column of a row; `reason`, when given, is shown as the cell's tip.
    void SetRowState(int row, const QString& text, const QString& reason = {});
    QTableWidget* list() const { return list_; }

  private:
    QTableWidget* list_;
};

/// Support page (report list idc1026): five motion components and whether the game has them.
class SupportPage final : public QWidget {
  public:
    explicit SupportPage(QWidget* parent);
    void SetTexts(const settings::CIniFileLang& lang);
    /// Row states: 0 blank, 1 supported, 2 not supported.
    void SetStates(const std::array<int, 5>& states);
    QTableWidget* list() const { return list_; }

  private:
    QTableWidget* list_;
    const settings::CIniFileLang* lang_ = nullptr;
};

/// One row of the addon page.
struct AddonRow {
    QString name;
    QString version;
    QString description;
};

/// Addon page (report list idc1016): one row per supported game of every loaded addon.
class AddonPage final : public QWidget {
  public:
    explicit AddonPage(QWidget* parent);
    void SetHeaders(const settings::CIniFileLang& lang);
    void SetRows(const std::vector<AddonRow>& rows);
    QTableWidget* list() const { return list_; }

  private:
    QTableWidget* list_;
};

/// Setting page: hardware settings, reconnect, plug-in installer and firmware update buttons.
/// Each button only reports its window message to `send`.
class SettingPage final : public QWidget {
  public:
    SettingPage(QWidget* parent, std::function<void(unsigned message)> send);
    void SetTexts(const settings::CIniFileLang& lang);

  private:
    std::function<void(unsigned)> send_;
};

}  // namespace rigwin
