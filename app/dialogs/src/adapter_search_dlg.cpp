/*
 * Shows the adapters the engine reports in a two-column list and hands back the chosen one's name.
 * The constructor builds the list and its buttons, then Fill asks the engine through
 * EngineAdapters, a wrapper over it, by way of ListAdapters, and adds one row per entry with the
 * entry's index kept in the row. Update empties both the rows and adapters_ before refilling, so
 * rows and indices stay in step. accept reads the index back from the selected row and copies that
 * entry's name, cut to kMaxDeviceNameLength, into result_.
 */
#include "adapter_search_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/engine_api.h"
#include "dialog_texts.h"
#include "qt_text.h"
#include "search_list_frame.h"
#include "settings/ini_file_lang.h"

namespace dialogs {
namespace {

using settings::LangId;

/// The engine's adapter exports as the listing wants them.
class EngineAdapters final : public AdapterSource {
  public:
    // Holds only a reference, so the engine must outlive this object; Fill keeps one on the stack
    // just for a single ListAdapters call.
    explicit EngineAdapters(core::ProgramEngineApi& engine) : engine_(engine) {}
    int GetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                   int descriptionChars) override {
        // Passes every argument straight through and returns the engine's result unchanged, so the
        // return convention is the engine's own.
        return engine_.GetAdapter(first, name, nameChars, description, descriptionChars);
    }
    void FreeAdapter() override { engine_.FreeAdapter(); }

  private:
    core::ProgramEngineApi& engine_;
};

}  // namespace

CDlgAdapterSearch::CDlgAdapterSearch(const settings::CIniFileLang* lang,
                                     core::ProgramEngineApi* engine, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("dlg146"));
    // The same title as the board search: both are the communication dialog's searches.
    setWindowTitle(ToQt(std::u16string(kProgramTitle) + u" IP Search"));
    auto text = [lang](LangId id) { return ToQt(LangText(lang, id)); };

    list_ = new QTreeWidget;
    list_->setObjectName(ControlName(1243));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels(
        {text(LangId::DLG_COM_IN_DEVICE_NAME), text(LangId::TAB_ADDON_IN_DECSRIPTION)});
    list_->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    // Two columns, each half the list's width.
    list_->header()->setSectionResizeMode(QHeaderView::Stretch);
    list_->setMinimumWidth(360);

    const SearchListButtons buttons = LayOutSearchList(this, list_, lang);
    ok_ = buttons.ok;
    // OK follows the selection; Fill also calls UpdateOk itself after it rebuilds the rows.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(buttons.update, &QPushButton::clicked, this, [this] { Update(); });
    Fill();
}

void CDlgAdapterSearch::Fill() {
    // With no engine adapters_ is left as it was, which is empty both at construction and after
    // Update, so the list shows no rows.
    if (engine_ != nullptr) {
        EngineAdapters source(*engine_);
        adapters_ = ListAdapters(source);
    }
    for (size_t i = 0; i < adapters_.size(); ++i) {
        auto* item = new QTreeWidgetItem(
            list_, QStringList{ToQt(adapters_[i].name), ToQt(adapters_[i].description)});
        item->setTextAlignment(1, Qt::AlignCenter);
        // The entry's index into adapters_ is kept in the row's user data for accept to read back;
        // the third row, for example, stores 2.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    UpdateOk();
}

void CDlgAdapterSearch::Update() {
    // Rows and entries are cleared together; clearing only one would let a stored index point at
    // the wrong entry or past the end.
    list_->clear();
    adapters_.clear();
    Fill();
}

int CDlgAdapterSearch::RowCount() const {
    return list_->topLevelItemCount();
}

void CDlgAdapterSearch::UpdateOk() {
    ok_->setEnabled(!list_->selectedItems().isEmpty());
}

void CDlgAdapterSearch::accept() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.front()->data(0, Qt::UserRole).toInt();
    // An index outside adapters_ leaves the dialog open instead of reading past the vector.
    if (row < 0 || static_cast<size_t>(row) >= adapters_.size())
        return;
    // substr cuts a name longer than kMaxDeviceNameLength to that many characters and leaves a
    // shorter one whole.
    result_ = adapters_[static_cast<size_t>(row)].name.substr(0, kMaxDeviceNameLength);
    QDialog::accept();
}

}  // namespace dialogs
