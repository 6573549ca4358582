/*
 * Keeps the status table's rows and the main message, and turns them into display text.
 * StatusModel::ApplyStep sets one row, blanks the rows after it and returns a RowChange for each
 * row that really changed. ApplyMain tracks the main state, game title and search dots, and says
 * whether the main text needs redrawing. StatusTexts takes row names and state words from the
 * language file and tags the port-open row with the link type. RowLine and MainText build the
 * strings shown.
 */
#include "core/status_model.h"

#include <cstdio>

#include <ormcs/actuator_setting.h>

#include "platform/text.h"

namespace core {

namespace {

const char16_t* const kRowKeys[kStepCount] = {
    u"TAB_STATUS_IN_SETTING_READ", u"TAB_STATUS_IN_PROCESS_START", u"TAB_STATUS_IN_PORT_OPEN",
    u"TAB_STATUS_IN_CONNECT",      u"TAB_STATUS_IN_VERSION",       u"TAB_STATUS_IN_SEARCH",
    u"TAB_STATUS_IN_SUPPORT",      u"TAB_STATUS_IN_INIT_ADDON",    u"TAB_STATUS_IN_DATA_READ",
    u"TAB_STATUS_IN_MOTION_SET",   u"TAB_STATUS_IN_DATA_SEND"};

bool ValidRow(int row) {
    return row >= 0 && row < kStepCount;
}

// Rows that survive a step message on an earlier row: the per-tick OKs of data read and motion
// set leave the rows after them alone.
bool KeptBy(int stepRow, std::intptr_t state, int row) {
    // Any state but OK on data read or motion set, such as a failure, still blanks every later
    // row.
    if (state != kStateOk)
        return false;
    return (stepRow == kStepDataRead && row >= kStepMotionSet) ||
           (stepRow == kStepMotionSet && row == kStepDataSend);
}

}  // namespace

std::vector<RowChange> StatusModel::ApplyStep(int row, std::intptr_t state, std::uint64_t nowMs,
                                              std::string_view reason) {
    std::vector<RowChange> changes;
    if (!ValidRow(row))
        return changes;
    // The given row takes the state and reason, and each later row is blanked with no reason
    // unless KeptBy spares it. E.g. data read with kStateOk touches only its own row, while a
    // failed data read also blanks motion set and data send.
    for (int r = row; r < kStepCount; ++r) {
        const bool target = r == row;
        if (!target && KeptBy(row, state, r))
            continue;
        StatusRow& slot = rows_[static_cast<size_t>(r)];
        const std::intptr_t next = target ? state : std::intptr_t{kStateBlank};
        const std::string_view nextReason = target ? reason : std::string_view{};
        // A row already holding that state and reason yields no change, and its change count and
        // time stay.
        if (slot.state == next && slot.reason == nextReason)
            continue;
        RowChange c;
        c.row = r;
        c.before = slot.state;
        c.after = next;
        c.reason = std::string(nextReason);
        c.atMs = nowMs;
        slot.state = next;
        slot.reason = c.reason;
        ++slot.changes;
        slot.changedAtMs = nowMs;
        changes.push_back(std::move(c));
    }
    return changes;
}

bool StatusModel::ApplyMain(int mainState, std::u16string_view gameTitle) {
    switch (mainState) {
        case kMainStopped:
        case kMainPreparing:
        case kMainConnecting:
            break;
        case kMainSearching:
            // Repeated search reports add one dot each, up to kMaxSearchDots. After that they
            // change nothing and ask for no redraw.
            if (mainState_ == kMainSearching) {
                if (searchDots_ >= kMaxSearchDots)
                    return false;
                ++searchDots_;
                return true;
            }
            break;
        case kMainGameTitle:
        case kMainGameRunning:
            // For a game title or a running game, a new title alone also counts as a change.
            if (mainState_ == mainState && gameTitle_ == gameTitle)
                return false;
            mainState_ = mainState;
            gameTitle_ = std::u16string(gameTitle);
            searchDots_ = 0;
            return true;
        default:
            return false;
    }
    // Stopped, preparing, connecting and the first search report are changes only when the main
    // state differs, and each of them clears the dots.
    const bool changed = mainState_ != mainState;
    mainState_ = mainState;
    searchDots_ = 0;
    return changed;
}

StatusTexts::StatusTexts(const settings::CIniFileLang& lang, int comType)
    : lang_(lang), comType_(comType) {}

std::u16string StatusTexts::RowName(int row) const {
    if (!ValidRow(row))
        return {};
    return lang_.Text(std::u16string_view(kRowKeys[row]));
}

std::u16string StatusTexts::StateText(int row, std::intptr_t s) const {
    if (row == kStepVersion) {
        // A version of 0 shows as empty text.
        if (s == 0)
            return u"";
        // Three characters packed into bits 31-8 by the run loop.
        const auto v = static_cast<std::uint32_t>(s);
        const char16_t text[4] = {static_cast<char16_t>((v >> 24) & 0xFF),
                                  static_cast<char16_t>((v >> 16) & 0xFF),
                                  static_cast<char16_t>((v >> 8) & 0xFF), 0};
        return text;
    }
    std::u16string base;
    switch (s) {
        case kStateStarted:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_START"));
            break;
        case kStateOk:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_OK"));
            break;
        case kStateFailed:
            // A failed game search only means that no game runs yet.
            base = lang_.Text(std::u16string_view(row == kStepSearch ? u"TAB_STATUS_IN_SEARCHING"
                                                                     : u"TAB_STATUS_IN_NG"));
            break;
        case kStateSearching:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_SEARCHING"));
            break;
        default:
            break;
    }
    // Only the port-open row gets a link tag; other rows show the language word alone, or nothing
    // for states without one.
    if (row != kStepPortOpen)
        return base;
    const bool fieldBus = comType_ == kComTypeEtherCat || comType_ == kComTypeMotionnet;
    const std::u16string tag = comType_ == kComTypeSerial      ? u" [SER]"
                               : comType_ == kComTypeTcp       ? u" [TCP]"
                               : comType_ == kComTypeEtherCat  ? u" [ECAT]"
                               : comType_ == kComTypeMotionnet ? u" [MNET]"
                                                               : u" [?]";
    // An open field bus shows its number of slaves instead of a state.
    if (fieldBus && s >= kStateFieldBusOpen)
        return platform::Utf8ToUtf16(std::to_string(s - kStateFieldBusOpen)) + tag;
    // A blank port-open row shows nothing, not a bare tag.
    if (s == kStateBlank)
        return u"";
    return base + tag;
}

std::string StatusTexts::RowLine(int row, std::intptr_t state) const {
    char prefix[16];
    // Rows are numbered from 1 and padded to two places: row 0 starts " 1 " and row 10 starts "11
    // ".
    std::snprintf(prefix, sizeof prefix, "%2d ", row + 1);
    return prefix + platform::Utf16ToUtf8(RowName(row)) + ": " +
           platform::Utf16ToUtf8(StateText(row, state));
}

std::u16string StatusTexts::MainText(const StatusModel& model) const {
    switch (model.mainState()) {
        case kMainStopped:
            return lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_STOP"));
        case kMainPreparing:
            return lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_PREP"));
        case kMainConnecting:
            return lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_CONNECT"));
        case kMainSearching: {
            // A long search shows a growing row of dots, up to 11 characters in all.
            std::u16string text = lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_SEARCH"));
            // E.g. a 9-character search text leaves room for 2 dots however high searchDots is,
            // and a text of 11 or more characters gets none.
            const size_t room = text.size() < 11 ? 11 - text.size() : 0;
            const size_t dots = static_cast<size_t>(model.searchDots());
            text.append(dots < room ? dots : room, u'.');
            return text;
        }
        case kMainGameTitle:
        case kMainGameRunning:
            return model.gameTitle();
        default:
            return {};
    }
}

}  // namespace core
