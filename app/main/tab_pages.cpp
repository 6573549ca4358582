/*
 * Builds the four tab pages of the main window: three read-only report lists and one panel of
 * setting buttons. The lists share MakeReportList for their look and SetCell for every cell, which
 * makes an item on first use and rewrites it only when its text changed. Headers and fixed texts
 * come from the language file through SetHeaders or SetTexts, which are separate from
 * construction, so a page shows empty headings until its texts are applied. Each setting button
 * only passes its message code to the send callback the owner gives.
 */
#include "tab_pages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/status_messages.h"
#include "lang_text.h"

namespace rigwin {

using settings::LangId;

namespace {

// Items are made on first use and marked enabled only, so no cell can be selected or edited; a
// repeated call with the same text leaves both the text and its tip alone.
void SetCell(QTableWidget* list, int row, int column, const QString& text,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    QTableWidgetItem* item = list->item(row, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        list->setItem(row, column, item);
    }
    item->setTextAlignment(align);
    if (item->text() != text) {
        item->setText(text);
        // Long addon descriptions are cut by the column; the tip shows them whole.
        item->setToolTip(text);
    }
}

QVBoxLayout* PageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    // Pages sit 4 pixels inside the tab control's client area.
    layout->setContentsMargins(4, 4, 4, 4);
    return layout;
}

}  // namespace

QTableWidget* MakeReportList(QWidget* parent, const char* objectName,
                             const std::vector<int>& columnWidths) {
    // Starts with no rows and one column per given width; each caller sets its own row count.
    auto* list = new QTableWidget(0, static_cast<int>(columnWidths.size()), parent);
    list->setObjectName(QString::fromLatin1(objectName));
    list->verticalHeader()->setVisible(false);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setStretchLastSection(true);
    for (size_t c = 0; c < columnWidths.size(); ++c)
        list->setColumnWidth(static_cast<int>(c), columnWidths[c]);
    return list;
}

StatusPage::StatusPage(QWidget* parent) : QWidget(parent) {
    list_ = MakeReportList(this, "idc1017", {50, 170, 100});
    // One row per step; column 0 shows the step number counted from 1 (row 0 reads "1"), and the
    // name and state cells start empty.
    list_->setRowCount(core::kStepCount);
    for (int r = 0; r < core::kStepCount; ++r) {
        SetCell(list_, r, 0, QString::number(r + 1));
        SetCell(list_, r, 1, QString());
        SetCell(list_, r, 2, QString(), Qt::AlignCenter);
    }
    PageLayout(this)->addWidget(list_);
}

void StatusPage::SetHeaders(const settings::CIniFileLang& lang) {
    list_->setHorizontalHeaderLabels({Text(lang, LangId::TAB_STATUS_IN_STEP),
                                      Text(lang, LangId::TAB_STATUS_IN_OPERATION),
                                      Text(lang, LangId::TAB_STATUS_IN_STATE)});
}

void StatusPage::SetRowName(int row, const QString& name) {
    SetCell(list_, row, 1, name);
}

void StatusPage::SetRowState(int row, const QString& text, const QString& reason) {
    SetCell(list_, row, 2, text, Qt::AlignCenter);
    // SetCell has just made the item, so it exists here as long as row lies within the step rows;
    // the tip is the state text alone, or "text: reason" when a reason is given.
    list_->item(row, 2)->setToolTip(reason.isEmpty() ? text : text + QStringLiteral(": ") + reason);
}

SupportPage::SupportPage(QWidget* parent) : QWidget(parent) {
    list_ = MakeReportList(this, "idc1026", {50, 150, 50});
    // Five fixed rows, one per support item; they stay blank until SetTexts fills them.
    list_->setRowCount(5);
    PageLayout(this)->addWidget(list_);
}

void SupportPage::SetTexts(const settings::CIniFileLang& lang) {
    // Only a pointer is kept, so the language object must outlive this page; SetStates uses it for
    // the OK and NG words.
    lang_ = &lang;
    list_->setHorizontalHeaderLabels({Text(lang, LangId::TAB_SUPPORT_IN_PLACE),
                                      Text(lang, LangId::TAB_SUPPORT_IN_MOTION),
                                      Text(lang, LangId::TAB_SUPPORT_IN_SUPPORT)});
    const LangId places[5] = {LangId::TAB_SUPPORT_IN_BODY, LangId::TAB_SUPPORT_IN_BODY,
                              LangId::TAB_SUPPORT_IN_SEAT, LangId::TAB_SUPPORT_IN_SEAT,
                              LangId::TAB_SUPPORT_IN_SEAT};
    const LangId motions[5] = {LangId::TAB_SUPPORT_IN_GRAVITY, LangId::TAB_SUPPORT_IN_ROOL_PITCH,
                               LangId::TAB_SUPPORT_IN_FORWARD_AND_BACK,
                               LangId::TAB_SUPPORT_IN_RIGHT_AND_LEFT,
                               LangId::TAB_SUPPORT_IN_REAR_SLIDE};
    for (int r = 0; r < 5; ++r) {
        SetCell(list_, r, 0, Text(lang, places[r]));
        SetCell(list_, r, 1, Text(lang, motions[r]));
        // The state cell is made only once, so applying the texts again keeps a state already
        // shown.
        if (list_->item(r, 2) == nullptr)
            SetCell(list_, r, 2, QString(), Qt::AlignCenter);
    }
}

void SupportPage::SetStates(const std::array<int, 5>& states) {
    for (int r = 0; r < 5; ++r) {
        QString text;
        // A state of 1 shows OK and 2 shows NG; any other value, or any state before SetTexts,
        // leaves the cell empty. For {1, 2, 0, 1, 1} the column reads OK, NG, empty, OK, OK.
        if (lang_ != nullptr && states[static_cast<size_t>(r)] == 1)
            text = Text(*lang_, LangId::TAB_SUPPORT_IN_OK);
        else if (lang_ != nullptr && states[static_cast<size_t>(r)] == 2)
            text = Text(*lang_, LangId::TAB_SUPPORT_IN_NG);
        SetCell(list_, r, 2, text, Qt::AlignCenter);
    }
}

AddonPage::AddonPage(QWidget* parent) : QWidget(parent) {
    list_ = MakeReportList(this, "idc1016", {100, 60, 300});
    PageLayout(this)->addWidget(list_);
}

void AddonPage::SetHeaders(const settings::CIniFileLang& lang) {
    list_->setHorizontalHeaderLabels({Text(lang, LangId::TAB_ADDON_IN_ADDON_NAME),
                                      Text(lang, LangId::TAB_ADDON_IN_VERSION),
                                      Text(lang, LangId::TAB_ADDON_IN_DECSRIPTION)});
}

void AddonPage::SetRows(const std::vector<AddonRow>& rows) {
    // Setting the count first drops rows beyond the new size and adds empty ones; SetCell then
    // reuses the kept items, rewriting only cells whose text changed.
    list_->setRowCount(static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = static_cast<int>(i);
        SetCell(list_, r, 0, rows[i].name);
        SetCell(list_, r, 1, rows[i].version);
        SetCell(list_, r, 2, rows[i].description);
    }
}

SettingPage::SettingPage(QWidget* parent, std::function<void(unsigned)> send)
    : QWidget(parent), send_(std::move(send)) {
    auto* layout = PageLayout(this);
    // Each button carries its message code in its click handler and forwards it to send_; its
    // label stays empty until SetTexts.
    auto button = [this](QWidget* group, const char* name, unsigned message) {
        auto* b = new QPushButton(group);
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QPushButton::clicked, this, [this, message] { send_(message); });
        return b;
    };
    auto* hardware = new QGroupBox(this);
    hardware->setObjectName(QStringLiteral("groupSetting"));
    auto* hardwareRow = new QHBoxLayout(hardware);
    hardwareRow->addWidget(button(hardware, "idc1033", core::WM_RIG_COM_SETTING));
    hardwareRow->addWidget(button(hardware, "idc1034", core::WM_RIG_RECONNECT));
    hardwareRow->addWidget(button(hardware, "idc1036", core::WM_RIG_ACTUATOR_SETTING));
    layout->addWidget(hardware);

    auto* lower = new QHBoxLayout;
    auto* plugin = new QGroupBox(this);
    plugin->setObjectName(QStringLiteral("groupPlugin"));
    (new QHBoxLayout(plugin))->addWidget(button(plugin, "idc1035", core::WM_RIG_PLUGIN_SETUP));
    auto* firmware = new QGroupBox(this);
    firmware->setObjectName(QStringLiteral("groupFirmware"));
    (new QHBoxLayout(firmware))->addWidget(button(firmware, "idc1037", core::WM_RIG_FW_UPDATE));
    lower->addWidget(plugin);
    lower->addWidget(firmware);
    layout->addLayout(lower);
    // The stretch keeps both rows of groups at the top of the page.
    layout->addStretch(1);
}

void SettingPage::SetTexts(const settings::CIniFileLang& lang) {
    auto set = [this](const char* name, const QString& text) {
        // Widgets are found by the object names given in the constructor; a name with no match is
        // skipped, and only buttons and group boxes take a text.
        if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) {
            if (auto* b = qobject_cast<QPushButton*>(w))
                b->setText(text);
            else if (auto* g = qobject_cast<QGroupBox*>(w))
                g->setTitle(text);
        }
    };
    set("groupSetting", Text(lang, LangId::TAB_SETING_IN_SETTIGN));
    set("idc1033", Text(lang, LangId::TAB_SETING_IN_COMMUNICATION_SET));
    set("idc1034", Text(lang, LangId::TAB_SETING_IN_RECONNECT));
    set("idc1036", Text(lang, LangId::TAB_SETING_IN_ACTUATOR_SET));
    set("groupPlugin", Text(lang, LangId::TAB_SETING_IN_PLUGIN));
    set("idc1035", Text(lang, LangId::TAB_SETING_IN_PLUGIN_INST));
    set("groupFirmware", Text(lang, LangId::TAB_SETING_IN_FIRMWARE));
    set("idc1037", Text(lang, LangId::TAB_SETING_IN_FIRMWARE_UPDATE));
}

}  // namespace rigwin
