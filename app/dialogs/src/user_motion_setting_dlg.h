/// @file user_motion_setting_dlg.h
/// @brief `CUserMotionSettingDlg`: adds, deletes and renames user motions.
#pragma once

#include <QDialog>

#include <vector>

#include <ormcs/setting_data.h>

#include "dialog_messages.h"
#include "user_motion_rows.h"

class QTreeWidget;

namespace settings {
class CIniFileLang;
}

namespace dialogs {

class CUserMotionSettingDlg final : public QDialog {
  public:
    /// Copies `list`; only OK replaces it.
    CUserMotionSettingDlg(const settings::CIniFileLang* lang,
                          std::vector<tagUSER_MOTION_DATA>& list, QWidget* parent = nullptr);

    /// The add button: appends "Motion<n>" (n = rows before it) and starts editing its name.
    void AddRow();
    /// The delete button: removes every selected row.
    void DeleteSelectedRows();
    /// The rows as shown, top to bottom.
    std::vector<UserMotionRow> Rows() const;
    /// OK: replaces the list with the rows and closes; without rows nothing happens.
    void accept() override;

    void SetMessageSink(MessageSink sink) { messages_ = std::move(sink); }
    QTreeWidget* list() const { return list_; }

  private:
    void AppendRow(const std::u16string& name, int source);

    const settings::CIniFileLang* lang_;
    std::vector<tagUSER_MOTION_DATA>& target_;
    std::vector<tagUSER_MOTION_DATA> copies_;
    MessageSink messages_;
    QTreeWidget* list_ = nullptr;
};

}  // namespace dialogs
