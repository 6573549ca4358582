/// @file ip_search_dlg.h
/// @brief `CDlgIPSearch`: lists the controller boards that answer the engine's network search,
/// to pick one as the TCP/IP address and port.
#pragma once

#include <QDialog>

#include <memory>
#include <mutex>
#include <vector>

#include "com_form.h"

class QPushButton;
class QTreeWidget;

namespace core {
class ProgramEngineApi;
}
namespace settings {
class CIniFileLang;
}

namespace dialogs {

/// Most rows the list takes; later answers are dropped, so a flood of replies cannot grow the
/// list (and the memory behind it) without end.
inline constexpr int kMaxIpSearchRows = 256;

/// The search runs on the engine's search thread for as long as the dialog is open. Its
/// callback only queues the answer under a lock and asks the dialog's thread (queued) to take
/// the queue; rows are added there. Closing, Update and destruction first stop the search
/// through the engine, which returns only when no callback can run any more, and only then
/// drop the queue and the rows.
class CDlgIPSearch final : public QDialog {
  public:
    /// Starts the search for boards answering on `udpPort`. `engine` may be null: the list stays
    /// empty.
    CDlgIPSearch(const settings::CIniFileLang* lang, core::ProgramEngineApi* engine, int udpPort,
                 QWidget* parent = nullptr);
    ~CDlgIPSearch() override;

    /// The chosen board, valid after the dialog was closed with OK.
    const IpSearchResult& Result() const { return result_; }
    /// Empties the list and searches again.
    void Update();
    int RowCount() const;

    void accept() override;
    void done(int result) override;

  private:
    /// Answers waiting for the dialog's thread. Shared with the search thread through the
    /// callback's user value; it outlives every callback because the search is stopped (and
    /// waited for) before the dialog goes.
    struct Inbox {
        std::mutex mutex;
        std::vector<IpSearchResult> pending;
        bool takePosted = false;
        CDlgIPSearch* dialog = nullptr;
    };

    static int OnBoard(void* user, int ipv4HostOrder, const BoardInfo* board, int tcpPort);
    void StartSearch();
    void StopSearch();
    void TakeAnswers();
    void ClearRows();
    void UpdateOk();

    core::ProgramEngineApi* engine_;
    int udpPort_;
    bool searching_ = false;
    Inbox inbox_;
    std::vector<IpSearchResult> rows_;  ///< row i's record; freed with the rows
    IpSearchResult result_{};
    QTreeWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace dialogs
