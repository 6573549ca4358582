/// @file adapter_search_dlg.h
/// @brief `CDlgAdapterSearch`: lists the network adapters the EtherCAT driver reports, to pick
/// one as the device name.
#pragma once

#include <QDialog>

#include <string>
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

class CDlgAdapterSearch final : public QDialog {
  public:
    /// Lists the adapters at once. `engine` may be null (or have no EtherCAT driver): the list
    /// stays empty.
    CDlgAdapterSearch(const settings::CIniFileLang* lang, core::ProgramEngineApi* engine,
                      QWidget* parent = nullptr);

    /// Name of the chosen adapter, valid after the dialog was closed with OK.
    const std::u16string& Result() const { return result_; }
    /// Empties the list and asks the driver again.
    void Update();
    int RowCount() const;

    void accept() override;

  private:
    void Fill();
    void UpdateOk();

    core::ProgramEngineApi* engine_;
    std::vector<AdapterEntry> adapters_;
    std::u16string result_;
    QTreeWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace dialogs
