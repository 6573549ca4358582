/*
 * Hosts the five layout pages in a stack below a layout combo and a tab bar. The combo holds each
 * layout's type as item data. ShowLayout enables only the chosen layout's page, shows it (or an
 * empty widget for a type without a page) and selects its tab, while TabChanged snaps any clicked
 * tab back to the combo's choice. OK reads the shown page, checks it and writes it into the
 * setting only when the check allows. Every close first stops the pages' effect tests, and the
 * destructor deletes the pages so that they centre the actuators.
 */
#include "actuator_setting_dlg.h"
#include "dialog_keys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "actuator_form.h"
#include "actuator_page.h"
#include "dialog_texts.h"
#include "qt_text.h"
#include "settings/ini_file_lang.h"

namespace dialogs {

using settings::LangId;

// With a null setting the message is shown and construction stops before any page or combo item
// exists, so pages_ stays all null and every later loop skips it.
CDlgActuatorSetting::CDlgActuatorSetting(const settings::CIniFileLang* lang,
                                         ActuatorSetting* setting, ActuatorMoves* moves,
                                         QWidget* parent)
    : QDialog(parent), lang_(lang), setting_(setting), messages_(DefaultMessageSink()) {
    setObjectName(QStringLiteral("dlg144"));
    setWindowTitle(ToQt(std::u16string(kProgramTitle) + u" Actuator setting"));

    auto* modeRow = new QHBoxLayout;
    auto* modeLabel = new QLabel(ToQt(LangText(lang_, LangId::DLG_ACTUATORSET_IN_MODE)));
    modeLabel->setObjectName(ControlName(1226));
    layout_ = new QComboBox;
    layout_->setObjectName(ControlName(1149));
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(layout_);
    modeRow->addStretch(1);

    tabs_ = new QTabBar;
    tabs_->setObjectName(ControlName(1150));
    tabs_->setExpanding(false);
    stack_ = new QStackedWidget;
    noPage_ = new QWidget;
    stack_->addWidget(noPage_);

    auto* ok = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_OK)));
    ok->setObjectName(ControlName(1));
    auto* cancel = new QPushButton(ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_CANCEL)));
    cancel->setObjectName(ControlName(2));
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* top = new QVBoxLayout(this);
    top->addLayout(modeRow);
    top->addWidget(tabs_);
    top->addWidget(stack_, 1);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });

    if (setting_ == nullptr) {
        messages_(this, QStringLiteral("NULL parameter"), QStringLiteral("Err"),
                  MessageKind::Error);
        return;
    }
    const ActuatorSetting& s = *setting_;
    // Created in tab order, but ShowLayout and TabChanged select tabs by page().tabIndex;
    // addWidget reparents each page to the stack.
    pages_ = {new CTabDlgAST1(lang_, s, moves), new CTabDlgAST2(lang_, s, moves),
              new CTabDlgAST5(lang_, s, moves), new CTabDlgAST3(lang_, s, moves),
              new CTabDlgAST4(lang_, s, moves)};
    for (CTabDlgASTBase* page : pages_) {
        stack_->addWidget(page);
        tabs_->addTab(ToQt(LangText(lang_, page->page().name)));
        // Disabled until ShowLayout enables the chosen one, so only one page takes input.
        page->setEnabled(false);
    }
    for (const LayoutItem& item : LayoutItems())
        layout_->addItem(ToQt(LangText(lang_, item.text)), item.type);
    // A stored layout with no combo item falls back to the first item.
    const int stored = layout_->findData(s.OM);
    layout_->setCurrentIndex(stored < 0 ? 0 : stored);
    // Called before the signals are connected, so this first selection runs ShowLayout exactly
    // once.
    ShowLayout(SelectedLayout());

    connect(layout_, &QComboBox::currentIndexChanged, this,
            [this] { ShowLayout(SelectedLayout()); });
    connect(tabs_, &QTabBar::currentChanged, this, [this] { TabChanged(); });
}

CDlgActuatorSetting::~CDlgActuatorSetting() {
    // The pages go first, while the dialog is whole: each stops its test and centres.
    for (CTabDlgASTBase*& page : pages_) {
        // Deleting a page removes it from the stack, so the stack's own teardown does not delete
        // it again.
        delete page;
        page = nullptr;
    }
}

int CDlgActuatorSetting::SelectedLayout() const {
    // An empty combo (null setting) gives index -1, which reads as 0, not operated.
    return layout_->currentIndex() < 0 ? 0 : layout_->currentData().toInt();
}

CTabDlgASTBase* CDlgActuatorSetting::PageOf(int type) const {
    for (CTabDlgASTBase* page : pages_)
        if (page != nullptr && page->page().type == type)
            return page;
    return nullptr;
}

void CDlgActuatorSetting::ShowLayout(int type) {
    CTabDlgASTBase* shown = PageOf(type);
    for (CTabDlgASTBase* page : pages_)
        if (page != nullptr)
            page->setEnabled(page == shown);
    // A type without a page, such as 0, shows the empty widget.
    stack_->setCurrentWidget(shown != nullptr ? static_cast<QWidget*>(shown) : noPage_);
    if (shown != nullptr) {
        // The flag keeps the resulting currentChanged from reaching TabChanged's snap-back.
        selectingTab_ = true;
        tabs_->setCurrentIndex(shown->page().tabIndex);
        selectingTab_ = false;
    }
}

void CDlgActuatorSetting::TabChanged() {
    // The tabs only show which layout is chosen: clicking one goes back to the combo's layout
    // (with "not operated" the clicked tab stays and still no page is shown).
    if (selectingTab_)
        return;
    if (const CTabDlgASTBase* shown = PageOf(SelectedLayout())) {
        selectingTab_ = true;
        tabs_->setCurrentIndex(shown->page().tabIndex);
        selectingTab_ = false;
    }
}

// The dialog stays open for "not operated" or a null setting, after a Refuse with its message, and
// for any action other than Write; only Write saves the form into the setting and closes.
void CDlgActuatorSetting::accept() {
    const int type = SelectedLayout();
    CTabDlgASTBase* page = PageOf(type);
    if (page == nullptr || setting_ == nullptr)
        return;
    const ActuatorPageForm form = page->ReadForm();
    const ActuatorOkCheck check = CheckPageForm(type, form);
    if (check.action == ActuatorOkAction::Refuse) {
        messages_(this, ToQt(check.message), ToQt(LangText(lang_, LangId::DLG_COMMON_MSG_ERR)),
                  MessageKind::Warning);
        return;
    }
    if (check.action != ActuatorOkAction::Write)
        return;
    SavePageForm(page->page(), form, *setting_);
    QDialog::accept();
}

// Reached by accept, reject and the close box alike, so no effect test outlives the dialog;
// centring is left to the destructor.
void CDlgActuatorSetting::done(int result) {
    for (CTabDlgASTBase* page : pages_)
        if (page != nullptr)
            page->StopTest();
    QDialog::done(result);
}

void CDlgActuatorSetting::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape never close this dialog; OK, Cancel and the close box do.
    if (!TakeEnterAndEscape(e))
        QDialog::keyPressEvent(e);
}

}  // namespace dialogs
