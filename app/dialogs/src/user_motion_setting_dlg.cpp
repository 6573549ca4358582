/*
 * Edits a list of user motions as a one-column list of editable names. The constructor takes a
 * snapshot of the caller's vector into copies_ and shows one row per entry from RowsOf, keeping
 * each row's source value in Qt::UserRole; rows added here carry -1. Add, delete and in-place
 * renaming change only the list widget. On OK, Rows reads names and sources top to bottom, and
 * ApplyUserMotionRows receives the snapshot, those rows and the caller's vector. The dialog closes
 * only when that call reports the rows accepted.
 */
#include "user_motion_setting_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialog_texts.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {
namespace {

using settings::LangId;

/// The list control, with a way to drop a label edit in progress.
class MotionNameList final : public QTreeWidget {
  public:
    // Acts only while an editor is open; RevertModelCache throws away the typed text instead of
    // committing it.
    void CancelEdit() {
        if (state() != QAbstractItemView::EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
};

}  // namespace

CUserMotionSettingDlg::CUserMotionSettingDlg(const settings::CIniFileLang* lang,
                                             std::vector<tagUSER_MOTION_DATA>& list,
                                             QWidget* parent)
    : QDialog(parent), lang_(lang), target_(list), copies_(list), messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg130"));
    setWindowTitle(ToQt(std::u16string_view(kProgramTitle)));

    list_ = new MotionNameList;
    list_->setObjectName(ControlName(1023));
    list_->setColumnCount(1);
    list_->setHeaderLabels({ToQt(LangText(lang_, LangId::DLG_MOTIONEDIT_IN_MOTION_NAME))});
    list_->setColumnWidth(0, 200);
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With SelectedClicked, a click on a row that is already selected starts renaming it.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::DoubleClicked);
    for (const UserMotionRow& row : RowsOf(copies_))
        AppendRow(row.name, row.source);

    auto* add = new QPushButton(ToQt(LangText(lang_, LangId::DLG_MOTIONEDIT_IN_ADD)));
    add->setObjectName(ControlName(1024));
    auto* del = new QPushButton(ToQt(LangText(lang_, LangId::DLG_MOTIONEDIT_IN_DEL)));
    del->setObjectName(ControlName(1025));
    auto* ok = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_OK)));
    ok->setObjectName(ControlName(1));
    auto* cancel = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_CANCEL)));
    cancel->setObjectName(ControlName(2));
    // With auto-default off, no button becomes the default, so Return pressed in the list does not
    // click one.
    for (QPushButton* b : {add, del, ok, cancel})
        b->setAutoDefault(false);

    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(del);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    auto* top = new QHBoxLayout(this);
    top->addWidget(list_, 1);
    top->addLayout(side);
    resize(360, 300);

    connect(add, &QPushButton::clicked, this, [this] { AddRow(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteSelectedRows(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CUserMotionSettingDlg::AppendRow(const std::u16string& name, int source) {
    auto* item = new QTreeWidgetItem(list_, QStringList{ToQt(name)});
    // Without this flag the edit triggers set above would open no editor on the row.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Rows reads this value back; AddRow passes -1 for new rows.
    item->setData(0, Qt::UserRole, source);
}

void CUserMotionSettingDlg::AddRow() {
    // The cast holds because list_ is always created as a MotionNameList.
    static_cast<MotionNameList*>(list_)->CancelEdit();
    list_->setFocus();
    // Taken before the append, n is also the new row's index: with 3 rows the name comes from
    // NewRowName(3) and the new item sits at index 3.
    const int n = list_->topLevelItemCount();
    // Clearing first leaves the new row as the only selected one.
    list_->clearSelection();
    AppendRow(NewRowName(static_cast<size_t>(n)), -1);
    QTreeWidgetItem* item = list_->topLevelItem(n);
    list_->setCurrentItem(item);
    list_->editItem(item, 0);
}

void CUserMotionSettingDlg::DeleteSelectedRows() {
    // selectedItems returns its own list, so deleting items inside this loop does not disturb the
    // loop.
    for (QTreeWidgetItem* item : list_->selectedItems())
        delete item;
}

std::vector<UserMotionRow> CUserMotionSettingDlg::Rows() const {
    std::vector<UserMotionRow> rows;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        rows.push_back({FromQt(item->text(0)), item->data(0, Qt::UserRole).toInt()});
    }
    return rows;
}

void CUserMotionSettingDlg::accept() {
    const RowsResult result = ApplyUserMotionRows(copies_, Rows(), target_);
    if (!result.accepted) {
        // A refusal without a message keeps the dialog open and shows nothing.
        if (result.message)
            messages_(this, ToQt(*result.message),
                      ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_ERR)), MessageKind::Warning);
        return;
    }
    QDialog::accept();
}

}  // namespace dialogs
