/*
 * Builds the folder search dialog: a heading with the number of folders found, a one-column list
 * of those folders and select and exit buttons. Select or a double-click copies the current row's
 * path into chosen_ and accepts the dialog. Exit rejects it, so chosen_ stays empty. The dialog
 * keeps its own copy of the paths, and list rows map to found_ by index.
 */
#include "search_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace plugsetup {

namespace {

QString Q(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

}  // namespace

QString SearchWindow::Heading(size_t count, const settings::CIniFileLang& language) {
    if (count == 0)
        return Q(language.Text(settings::LangId::DLG_PLUGSETUP_MSG_FIND_DIR_NOEXIST));
    // Example: a count of 3 gives "3 " followed by the language file's found text. Zero takes the
    // not-found text with no number.
    return QStringLiteral("%1 %2").arg(count).arg(
        Q(language.Text(settings::LangId::DLG_PLUGSETUP_MSG_FIND_DIR_EXIST)));
}

SearchWindow::SearchWindow(const std::vector<std::filesystem::path>& found,
                           const settings::CIniFileLang& language, QWidget* parent)
    : QDialog(parent), found_(found) {
    setObjectName(QStringLiteral("searchWindow"));
    setWindowTitle(QStringLiteral("ORMIX Control (Search)"));
    auto* layout = new QVBoxLayout(this);

    auto* heading = new QLabel(Heading(found_.size(), language), this);
    heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(heading);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("pathList"));
    list_->setColumnCount(1);
    list_->setHeaderLabels({QStringLiteral("Path")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    for (const std::filesystem::path& folder : found_)
        new QTreeWidgetItem(list_, {QString::fromStdString(folder.string())});
    // Preselecting the first row lets the default select button work at once. With an empty list
    // nothing is current, and Select returns without closing.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* select =
        new QPushButton(Q(language.Text(settings::LangId::DLG_COMMON_MSG_SELECT_FOLDER)), this);
    select->setObjectName(QStringLiteral("select"));
    select->setDefault(true);
    auto* exit = new QPushButton(Q(language.Text(settings::LangId::DLG_COMMON_MSG_EXIT)), this);
    exit->setObjectName(QStringLiteral("exit"));
    buttons->addWidget(select);
    buttons->addWidget(exit);
    layout->addLayout(buttons);

    connect(select, &QPushButton::clicked, this, [this] { Select(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { Select(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 280);
}

void SearchWindow::Select() {
    // indexOfTopLevelItem gives -1 when no item is current, which the range check below turns into
    // an early return.
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    // Nothing chosen: the window stays open, as there is nothing to return.
    if (row < 0 || static_cast<size_t>(row) >= found_.size())
        return;
    // Rows were added in found_'s order, so the row number indexes the matching path.
    chosen_ = found_[static_cast<size_t>(row)];
    accept();
}

}  // namespace plugsetup
