/*
 * Runs the engine's UDP board search for as long as the dialog is open and lists each answer as a
 * row of address, TCP port and version. The engine's callback OnBoard queues answers in inbox_
 * under its mutex and posts at most one queued TakeAnswers per batch. TakeAnswers empties that
 * queue on the dialog's thread and appends rows, and each item stores its index into rows_.
 * Update, done and the destructor call StopSearch before anything drops the queue or the rows.
 * accept copies the selected row's record into result_.
 */
#include "ip_search_dlg.h"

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

// Each of the three columns gets this width, and the list's minimum width is derived from it: with
// a frame width of 1, that is 3 x 100 + 2 + 4 = 306.
constexpr int kColumnWidth = 100;

}  // namespace

CDlgIPSearch::CDlgIPSearch(const settings::CIniFileLang* lang, core::ProgramEngineApi* engine,
                           int udpPort, QWidget* parent)
    : QDialog(parent), engine_(engine), udpPort_(udpPort) {
    setObjectName(QStringLiteral("dlg145"));
    setWindowTitle(ToQt(std::u16string(kProgramTitle) + u" IP Search"));
    auto text = [lang](LangId id) { return ToQt(LangText(lang, id)); };
    // OnBoard posts its calls to this pointer, so it has to be set before StartSearch runs at the
    // end of the constructor.
    inbox_.dialog = this;

    list_ = new QTreeWidget;
    list_->setObjectName(ControlName(1240));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({text(LangId::DLG_IP_SEARCH_TAB_IP),
                            text(LangId::DLG_IP_SEARCH_TAB_TCP_PORT),
                            text(LangId::DLG_IP_SEARCH_TAB_VERSION)});
    // Only the port and version headers are centred; the address column keeps the default
    // alignment.
    for (int column = 0; column < 3; ++column) {
        list_->setColumnWidth(column, kColumnWidth);
        if (column > 0)
            list_->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
    list_->setMinimumWidth(3 * kColumnWidth + 2 * list_->frameWidth() + 4);

    // LayOutSearchList builds the rest of the dialog; only the OK and update buttons are kept.
    const SearchListButtons buttons = LayOutSearchList(this, list_, lang);
    ok_ = buttons.ok;
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateOk(); });
    connect(buttons.update, &QPushButton::clicked, this, [this] { Update(); });
    // No row is selected yet, so OK starts disabled.
    UpdateOk();
    // The search starts last because TakeAnswers and UpdateOk use list_ and ok_.
    StartSearch();
}

CDlgIPSearch::~CDlgIPSearch() {
    // Before any member goes: once the engine returns, no callback can touch the inbox.
    StopSearch();
}

int CDlgIPSearch::OnBoard(void* user, int ipv4HostOrder, const BoardInfo* board, int tcpPort) {
    // On the engine's search thread: no widget is touched here.
    auto* inbox = static_cast<Inbox*>(user);
    IpSearchResult answer;
    answer.address = static_cast<std::uint32_t>(ipv4HostOrder);
    if (board != nullptr)
        answer.board = *board;
    answer.tcpPort = tcpPort;
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(inbox->mutex);
        // At most 256 answers wait at a time; later ones are dropped until TakeAnswers takes the
        // queue.
        if (inbox->pending.size() < static_cast<size_t>(kMaxIpSearchRows))
            inbox->pending.push_back(answer);
        // Only the first answer since the last take posts a call. For example, five answers that
        // arrive before the dialog's thread runs lead to one TakeAnswers call, which takes all
        // five.
        post = !inbox->takePosted;
        inbox->takePosted = true;
    }
    // One queued call per batch; it never waits for the dialog's thread, which may itself be
    // waiting in the engine's stop for this thread to end.
    if (post) {
        CDlgIPSearch* dialog = inbox->dialog;
        QMetaObject::invokeMethod(
            dialog, [dialog] { dialog->TakeAnswers(); }, Qt::QueuedConnection);
    }
    return 0;
}

void CDlgIPSearch::StartSearch() {
    if (engine_ != nullptr) {
        // searching_ records whether the engine accepted the start (a nonzero return), so
        // StopSearch calls the engine's stop only for a running search.
        searching_ =
            engine_->StartSearchControlMiconUDP(&CDlgIPSearch::OnBoard, &inbox_, udpPort_, 0) != 0;
    }
}

void CDlgIPSearch::StopSearch() {
    if (searching_ && engine_ != nullptr)
        engine_->StopSearchControlMiconUDP();
    searching_ = false;
    // No callback runs any more: answers still waiting belong to the search that ended.
    std::lock_guard<std::mutex> lock(inbox_.mutex);
    inbox_.pending.clear();
    inbox_.takePosted = false;
}

void CDlgIPSearch::TakeAnswers() {
    std::vector<IpSearchResult> answers;
    {
        std::lock_guard<std::mutex> lock(inbox_.mutex);
        // The swap moves the batch out and leaves pending empty. Clearing takePosted lets the next
        // answer post a new call.
        answers.swap(inbox_.pending);
        inbox_.takePosted = false;
    }
    for (const IpSearchResult& answer : answers) {
        // Once the list holds 256 rows, the rest of this batch is discarded.
        if (rows_.size() >= static_cast<size_t>(kMaxIpSearchRows))
            break;
        const IpSearchRowTexts texts = IpSearchRow(answer);
        auto* item = new QTreeWidgetItem(
            list_, QStringList{ToQt(texts.address), ToQt(texts.tcpPort), ToQt(texts.version)});
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        // The stored index ties the item to its record in rows_, which accept reads back.
        item->setData(0, Qt::UserRole, static_cast<int>(rows_.size()));
        rows_.push_back(answer);
    }
}

void CDlgIPSearch::ClearRows() {
    list_->clear();
    rows_.clear();
    UpdateOk();
}

void CDlgIPSearch::Update() {
    // The search stops first, so no answer from the old search can land after the list is cleared.
    StopSearch();
    ClearRows();
    StartSearch();
}

int CDlgIPSearch::RowCount() const {
    return list_->topLevelItemCount();
}

void CDlgIPSearch::UpdateOk() {
    ok_->setEnabled(!list_->selectedItems().isEmpty());
}

void CDlgIPSearch::accept() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.front()->data(0, Qt::UserRole).toInt();
    // A stored index outside rows_ leaves the dialog open and result_ unchanged.
    if (row < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    result_ = rows_[static_cast<size_t>(row)];
    QDialog::accept();
}

// Every way of closing passes through here; accept reaches it through QDialog::accept.
void CDlgIPSearch::done(int result) {
    // Closing by any way ends the search; the rows stay until the dialog goes.
    StopSearch();
    QDialog::done(result);
}

}  // namespace dialogs
