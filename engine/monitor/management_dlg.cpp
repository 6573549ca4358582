#include "management_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor_fields.h"

namespace {

// Carries one posted block into the dialog's thread. Owning it here means a block still queued
// when the window goes is released with the event instead of being lost.
class BlockEvent final : public QEvent {
  public:
    static QEvent::Type Kind() {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    explicit BlockEvent(MonitorBlock* block) : QEvent(Kind()), block_(block) {}
    const MonitorBlock* block() const { return block_.get(); }

  private:
    std::unique_ptr<MonitorBlock> block_;
};

QString Text(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

CManagementDlg::CManagementDlg(const OrmcsMonitorHost& host) : host_(host) {
    setObjectName("IDD_MANAGEMENT_DLG");
    setWindowTitle(QString::fromUtf8(monitor::kCaption));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    auto* grid = new QGridLayout;
    int row = 0;
    for (const monitor::FieldSpec& f : monitor::Fields()) {
        auto* label = new QLabel(QString::fromUtf8(f.label));
        auto* value = new QLabel(QString::fromUtf8(f.placeholder));
        value->setObjectName(QString("idc%1").arg(f.controlId));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        const int column = row < 16 ? 0 : 2;
        grid->addWidget(label, row % 16, column);
        grid->addWidget(value, row % 16, column + 1);
        values_[f.controlId] = value;
        ++row;
    }
    auto* close = new QPushButton(QString::fromUtf8(monitor::kCloseText));
    close->setObjectName("idc2");
    // No default button: Enter must not close the window.
    close->setAutoDefault(false);
    close->setDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Posts come from the run thread; queue them as events for this window's thread. Qt's
    // event queue takes every event; other messages are refused, so their poster keeps what
    // they carry.
    target_ = platform::RegisterTarget([this](uint32_t msg, uintptr_t, intptr_t lparam) {
        if (msg != kMonitorBlockMessage)
            return false;
        QCoreApplication::postEvent(this, new BlockEvent(reinterpret_cast<MonitorBlock*>(lparam)));
        return true;
    });
}

CManagementDlg::~CManagementDlg() {
    Detach();
}

void CManagementDlg::Detach() {
    if (target_ == 0) {
        return;
    }
    // After this no post is running or will start, so the library can release what it posts.
    platform::UnregisterTarget(target_);
    target_ = 0;
    if (host_.closed != nullptr) {
        host_.closed(host_.context);
    }
}

void CManagementDlg::ShowBlock(const MonitorBlock* block) {
    display_ = block != nullptr ? *block : MonitorBlock{};
    for (auto& [id, label] : values_) {
        label->setText(Text(monitor::FormatField(id, display_)));
    }
}

bool CManagementDlg::event(QEvent* e) {
    if (e->type() == BlockEvent::Kind()) {
        ShowBlock(static_cast<BlockEvent*>(e)->block());
        return true;
    }
    return QDialog::event(e);
}

void CManagementDlg::closeEvent(QCloseEvent* e) {
    // The window counts as gone from here on: the next open makes a fresh one even before
    // this one has been deleted.
    Detach();
    QDialog::closeEvent(e);
}
