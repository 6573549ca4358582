#pragma once

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <map>
#include <memory>

#include "monitor_plugin_api.h"
#include "ormcs/effect_record.h"
#include "platform/message_registry.h"

/// The monitor dialog `IDD_MANAGEMENT_DLG`: a modeless window that shows, step by step, the
/// averaged telemetry, the vehicle status and the slide amount the cueing step works with.
class CManagementDlg final : public QDialog {
  public:
    /// Builds the window and registers it as a message target; `host` is told when it is gone.
    explicit CManagementDlg(const OrmcsMonitorHost& host);
    ~CManagementDlg() override;

    /// The handle the cueing step posts monitor blocks to.
    platform::TargetHandle target() const { return target_; }

    /// Copies the block into the display record (zeroes it for null) and redraws every value.
    void ShowBlock(const MonitorBlock* block);

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    /// Enter: ignored.
    void accept() override {}

  private:
    /// Stops posts and tells the library the window is gone (once).
    void Detach();

    OrmcsMonitorHost host_;
    platform::TargetHandle target_ = 0;
    MonitorBlock display_{};
    std::map<int, QLabel*> values_;
};
