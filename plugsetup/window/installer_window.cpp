/*
 * Builds the installer's main window: a table with one row per game, whose button cells send
 * clicks through CellClicked to the Installer, after which FillRow repaints that row from the
 * Installer's state. Every outside effect (message boxes, the folder picker, opening a folder,
 * choosing among found folders) goes through WindowServices, so DesktopServices supplies real
 * dialogs while tests pass recorders. Column widths are percentages that FitColumns recomputes
 * from an event filter whenever the list's viewport is resized. Closing the window saves the
 * install paths once and then calls the onClosed_ callback.
 */
#include "installer_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <system_error>

#include "platform/paths.h"
#include "search_window.h"

namespace plugsetup {

namespace fs = std::filesystem;
using settings::LangId;

namespace {

// fromStdU16String takes a std::u16string, so the view is copied into one first.
QString Q(std::u16string_view text) {
    return QString::fromStdU16String(std::u16string(text));
}

QString QPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Share of the list's width per column, in percent.
constexpr std::array<int, kColumnCount> kColumnShares = {8, 20, 8, 13, 13, 28, 4, 6};

// The colour uses the same packing that ColourOf reads.
struct LegendEntry {
    uint32_t colour;
    LangId text;
};

// Six entries, shown as three rows of two swatch-and-text pairs.
constexpr std::array<LegendEntry, 6> kLegend = {{
    {kColourOk, LangId::DLG_PLUGSETUP_IN_PLUGIN_OK},
    {kColourNotInstalled, LangId::DLG_PLUGSETUP_IN_PLUGIN_NOTINSTALL},
    {kColourUpdate, LangId::DLG_PLUGSETUP_IN_PLUGIN_UPDATE},
    {kColourGrey, LangId::DLG_PLUGSETUP_IN_NOTEXIST},
    {kColourFolderCreatable, LangId::DLG_PLUGSETUP_IN_NOTEXIST_PLUGINDIR},
    {kColourFolderNotCreatable, LangId::DLG_PLUGSETUP_IN_PATHTITLE_NG},
}};

// Cells are enabled but neither selectable nor editable. The tooltip carries the full text,
// because the list elides long text in the middle. A colour of 0 keeps the default background and
// text colour.
QTableWidgetItem* Cell(const QString& text, uint32_t colour) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setToolTip(text);
    if (colour != 0) {
        item->setBackground(ColourOf(colour));
        // The state colours are light: dark text stays readable on them in any theme.
        item->setForeground(Qt::black);
    }
    return item;
}

}  // namespace

// The lowest byte is red, then green, then blue: for example, 0x0099FF gives red 0xFF, green 0x99
// and blue 0x00.
QColor ColourOf(uint32_t bbggrr) {
    return QColor(static_cast<int>(bbggrr & 0xFF), static_cast<int>((bbggrr >> 8) & 0xFF),
                  static_cast<int>((bbggrr >> 16) & 0xFF));
}

// The chooser captures the language by reference, so the language table must outlive the services
// returned here.
WindowServices DesktopServices(const settings::CIniFileLang& language) {
    WindowServices s;
    s.message = [](QWidget* parent, bool error, const QString& caption, const QString& text) {
        QMessageBox box(error ? QMessageBox::Critical : QMessageBox::Information, caption, text,
                        QMessageBox::Ok, parent);
        box.exec();
    };
    // A cancelled dialog returns an empty string, which CellClicked treats as "rescan only".
    s.pickFolder = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    s.openFolder = [](const QString& folder) {
        // The desktop's own file browser, as its settings choose it (xdg-open and friends).
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    };
    s.chooseFound = [&language](QWidget* parent, const std::vector<fs::path>& found) {
        SearchWindow window(found, language, parent);
        window.exec();
        return window.chosen();
    };
    return s;
}

// Each table row's index is the game's id, for both setCellWidget here and FillRow's
// GameTable().at(id), so ids must run from 0 to one less than kGameCount.
InstallerWindow::InstallerWindow(Installer& installer, const settings::CIniFileLang& language,
                                 fs::path settingsFile, WindowServices services, QString version)
    : installer_(installer),
      language_(language),
      settingsFile_(std::move(settingsFile)),
      services_(std::move(services)),
      version_(std::move(version)) {
    setObjectName(QStringLiteral("installerWindow"));
    setWindowTitle(QStringLiteral("ORMIX Control (plugsetup)"));
    auto* layout = new QVBoxLayout(this);

    auto* overview = new QLabel(Text(LangId::DLG_PLUGSETUP_MSG_OVER_VIEW), this);
    overview->setObjectName(QStringLiteral("overview"));
    overview->setWordWrap(true);
    layout->addWidget(overview);

    auto* top = new QHBoxLayout;
    auto* installAll = new QPushButton(QStringLiteral("Install and Update (ALL)"), this);
    installAll->setObjectName(QStringLiteral("installAll"));
    auto* pluginDir = new QPushButton(Text(LangId::DLG_PLUGSETUP_IN_PLUGIN_DIR), this);
    pluginDir->setObjectName(QStringLiteral("pluginDir"));
    top->addWidget(installAll);
    top->addWidget(pluginDir);
    top->addStretch(1);
    layout->addLayout(top);

    list_ = new QTableWidget(static_cast<int>(kGameCount), kColumnCount, this);
    list_->setObjectName(QStringLiteral("gameList"));
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("Install"), QStringLiteral("Software"), QStringLiteral("Uninstall"),
         QStringLiteral("Plugin Ver (source)"), QStringLiteral("Plugin Ver (current)"),
         QStringLiteral("Install Path"), QStringLiteral("..."), QStringLiteral("find")});
    list_->verticalHeader()->hide();
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setWordWrap(false);
    // Fixed resize mode leaves the column widths to FitColumns alone.
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The last column takes what the rounding of the shares leaves.
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setTextElideMode(Qt::ElideMiddle);
    for (const GameRecord& game : GameTable()) {
        const int id = game.id;
        // Each button captures its row id and column, so a click reaches CellClicked without
        // looking up which cell was hit. The object name, such as "find_3", is how tests find the
        // button.
        auto button = [this, id](int column, const QString& text, const char* name) {
            auto* b = new QPushButton(text, list_);
            b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(id));
            b->setFocusPolicy(Qt::NoFocus);
            connect(b, &QPushButton::clicked, this,
                    [this, id, column] { CellClicked(id, column); });
            list_->setCellWidget(id, column, b);
        };
        button(kColAction, QString(), "action");
        button(kColUninstall, QStringLiteral("Uninstall"), "uninstall");
        button(kColBrowse, QStringLiteral("..."), "browse");
        button(kColFind, QStringLiteral("find"), "find");
    }
    // The viewport is watched, not the table, because the viewport's size is the width available
    // to the columns.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    auto* bottom = new QHBoxLayout;
    auto* legend = new QGroupBox(QStringLiteral("Status"), this);
    legend->setObjectName(QStringLiteral("legend"));
    auto* grid = new QGridLayout(legend);
    for (size_t i = 0; i < kLegend.size(); ++i) {
        auto* swatch = new QLabel(legend);
        swatch->setObjectName(QStringLiteral("swatch_%1").arg(i));
        swatch->setFixedSize(28, 14);
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;")
                                  .arg(ColourOf(kLegend[i].colour).name()));
        auto* text = new QLabel(Text(kLegend[i].text), legend);
        // For i = 4: row 4 % 3 = 1, and swatch column (4 / 3) * 2 = 2, with its text in column 3.
        const int row = static_cast<int>(i % 3);
        const int column = static_cast<int>(i / 3) * 2;
        grid->addWidget(swatch, row, column);
        grid->addWidget(text, row, column + 1);
    }
    // Only the two text columns stretch, so the swatches stay at their fixed size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    bottom->addWidget(legend, 1);
    auto* side = new QVBoxLayout;
    side->addStretch(1);
    auto* about = new QPushButton(QStringLiteral("About..."), this);
    about->setObjectName(QStringLiteral("about"));
    auto* exit = new QPushButton(Text(LangId::DLG_COMMON_MSG_EXIT), this);
    exit->setObjectName(QStringLiteral("exit"));
    side->addWidget(about);
    side->addWidget(exit);
    bottom->addLayout(side);
    layout->addLayout(bottom);

    connect(installAll, &QPushButton::clicked, this, [this] { InstallAll(); });
    // If the plug-ins folder does not exist, the click does nothing.
    connect(pluginDir, &QPushButton::clicked, this, [this] {
        std::error_code ec;
        if (fs::is_directory(installer_.PluginsDir(), ec))
            services_.openFolder(QPath(installer_.PluginsDir()));
    });
    connect(about, &QPushButton::clicked, this, [this] { ShowAbout(); });
    connect(exit, &QPushButton::clicked, this, [this] { Exit(); });

    // Tall enough to show every row of the table without scrolling, and within a 1366x768 screen.
    resize(1100, 650);
    // Must come after every row's buttons exist, because FillRow casts the action cell's widget to
    // a button.
    Refresh();
}

QString InstallerWindow::Text(LangId id) const {
    return Q(language_.Text(id));
}

void InstallerWindow::Refresh() {
    for (const GameRecord& game : GameTable())
        FillRow(game.id);
}

// Each fill replaces the row's items with new ones, so no old text or colour is left behind. The
// look depends on the Installer's row state and on whether the install path exists; an id outside
// the table throws from at().
void InstallerWindow::FillRow(int id) {
    const GameRecord& game = GameTable().at(static_cast<size_t>(id));
    const GameState& s = installer_.State(id);
    const RowLook look = RowLookOf(installer_.RowOf(id), s.Has(kInstallPathExists));
    static_cast<QPushButton*>(list_->cellWidget(id, kColAction))->setText(Q(look.action));
    list_->setItem(id, kColTitle, Cell(Q(game.title), look.titleColour));
    list_->setItem(id, kColSourceStamp,
                   Cell(QString::fromStdString(s.sourceStamp), look.stampColour));
    list_->setItem(id, kColInstalledStamp,
                   Cell(QString::fromStdString(s.installedStamp), look.stampColour));
    list_->setItem(id, kColInstallPath, Cell(QPath(s.installPath), look.pathColour));
}

// Every handled column ends by refilling the row, so after a failed install the row shows what the
// Installer's state now holds. Unknown columns return without refilling.
void InstallerWindow::CellClicked(int id, int column) {
    switch (column) {
        case kColAction:
            if (auto failure = installer_.Install(id))
                Fail(*failure);
            break;
        case kColUninstall:
            if (auto failure = installer_.Uninstall(id))
                Fail(*failure);
            break;
        case kColBrowse: {
            // Start where the game is; without one, in Steam's first library or the home folder.
            fs::path start = installer_.State(id).installPath;
            if (start.empty())
                start = installer_.Libraries().empty() ? platform::HomeDir()
                                                       : installer_.Libraries().front();
            // An empty answer means the picker was cancelled, so the path is kept and the row is
            // only rescanned.
            const QString picked = services_.pickFolder(this, QPath(start));
            if (!picked.isEmpty())
                installer_.SetInstallPath(id, picked.toStdString());
            else
                installer_.Rescan(id);
            break;
        }
        case kColFind:
            if (auto chosen = services_.chooseFound(this, installer_.FindGameFolders(id)))
                installer_.SetInstallPath(id, *chosen);
            else
                installer_.Rescan(id);
            break;
        default:
            return;
    }
    FillRow(id);
}

// The rows are refreshed before the message is shown, so the table behind the box is already
// current.
void InstallerWindow::InstallAll() {
    const std::vector<std::u16string> failures = installer_.InstallAll();
    Refresh();
    if (failures.empty()) {
        services_.message(this, false, Text(LangId::DLG_COMMON_MSG_CONFIRM),
                          Text(LangId::DLG_PLUGSETUP_MSG_RUN_INSTALL));
        return;
    }
    // Installing all must not claim success for games that failed: their messages follow.
    QString text = Text(LangId::DLG_PLUGSETUP_MSG_PROCESS_NG);
    // Each failure follows the heading, separated by a blank line.
    for (const std::u16string& failure : failures)
        text += QStringLiteral("\n\n") + Q(failure);
    services_.message(this, true, Text(LangId::DLG_COMMON_MSG_ERR), text);
}

void InstallerWindow::Fail(const std::u16string& text) {
    services_.message(this, true, Text(LangId::DLG_COMMON_MSG_ERR), Q(text));
}

// An empty version is shown as "?".
void InstallerWindow::ShowAbout() {
    services_.message(
        this, false, windowTitle(),
        QStringLiteral("plugsetup %1").arg(version_.isEmpty() ? QStringLiteral("?") : version_));
}

// A minimised window is restored first, because raising it alone would leave it minimised.
void InstallerWindow::BringToFront() {
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// saved_ makes the save and the onClosed_ callback happen once, even if a close arrives twice. A
// failed write is only reported on stderr, and the window still closes.
void InstallerWindow::closeEvent(QCloseEvent* event) {
    if (!saved_) {
        saved_ = true;
        if (!installer_.SaveInstallPaths(settingsFile_)) {
            std::fprintf(stderr, "plugsetup: cannot write %s\n", settingsFile_.string().c_str());
        }
        event->accept();
        if (onClosed_)
            onClosed_();
        return;
    }
    event->accept();
}

// The event is always passed on to the base class, so the viewport's own handling of it is
// unchanged.
bool InstallerWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list's visible width is known once its viewport has its new size.
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        FitColumns();
    return QWidget::eventFilter(watched, event);
}

// Integer division drops remainders: with a width of 1000, column 5 gets 1000 * 28 / 100 = 280.
// The stretched last section absorbs whatever the rounding leaves.
void InstallerWindow::FitColumns() {
    const int width = list_->viewport()->width();
    for (int c = 0; c < kColumnCount; ++c)
        list_->setColumnWidth(c, width * kColumnShares[static_cast<size_t>(c)] / 100);
}

}  // namespace plugsetup
