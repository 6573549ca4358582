#include "status_view.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

#include "core/status_messages.h"
#include "platform/text.h"

namespace console {

namespace {

const char16_t* const kRowKeys[11] = {
    u"TAB_STATUS_IN_SETTING_READ", u"TAB_STATUS_IN_PROCESS_START", u"TAB_STATUS_IN_PORT_OPEN",
    u"TAB_STATUS_IN_CONNECT",      u"TAB_STATUS_IN_VERSION",       u"TAB_STATUS_IN_SEARCH",
    u"TAB_STATUS_IN_SUPPORT",      u"TAB_STATUS_IN_INIT_ADDON",    u"TAB_STATUS_IN_DATA_READ",
    u"TAB_STATUS_IN_MOTION_SET",   u"TAB_STATUS_IN_DATA_SEND"};

std::u16string Format(const char* fmt, const std::u16string& s) {
    std::string out;
    const std::string text = platform::Utf16ToUtf8(s);
    for (const char* p = fmt; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += text;
            ++p;
        } else {
            out += *p;
        }
    }
    return platform::Utf8ToUtf16(out);
}

}  // namespace

StatusView::StatusView(const settings::CIniFileLang& lang, int comType)
    : lang_(lang), comType_(comType) {}

std::u16string StatusView::StateText(int row, intptr_t s) const {
    if (row == core::kStepVersion) {
        if (s == 0)
            return u"";
        const auto v = static_cast<uint32_t>(s);
        const char16_t text[4] = {static_cast<char16_t>((v >> 24) & 0xFF),
                                  static_cast<char16_t>((v >> 16) & 0xFF),
                                  static_cast<char16_t>((v >> 8) & 0xFF), 0};
        return text;
    }
    std::u16string base;
    switch (s) {
        case core::kStateStarted:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_START"));
            break;
        case core::kStateOk:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_OK"));
            break;
        case core::kStateFailed:
            base = lang_.Text(std::u16string_view(
                row == core::kStepSearch ? u"TAB_STATUS_IN_SEARCHING" : u"TAB_STATUS_IN_NG"));
            break;
        case core::kStateSearching:
            base = lang_.Text(std::u16string_view(u"TAB_STATUS_IN_SEARCHING"));
            break;
        default:
            break;
    }
    if (row == core::kStepPortOpen) {
        const bool fieldBus = comType_ == 2 || comType_ == 3;
        const char* tag = comType_ == 0   ? "%s [SER]"
                          : comType_ == 1 ? "%s [TCP]"
                          : comType_ == 2 ? "%s [ECAT]"
                          : comType_ == 3 ? "%s [MNET]"
                                          : "%s [?]";
        if (fieldBus && s >= core::kStateFieldBusOpen) {
            return platform::Utf8ToUtf16(std::to_string(s - core::kStateFieldBusOpen)) +
                   (comType_ == 2 ? u" [ECAT]" : u" [MNET]");
        }
        if (s == 0)
            return u"";
        return Format(tag, base);
    }
    return base;
}

std::string StatusView::RowText(int row) const {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%2d ", row + 1);
    return prefix + platform::Utf16ToUtf8(lang_.Text(std::u16string_view(kRowKeys[row]))) + ": " +
           platform::Utf16ToUtf8(StateText(row, rows_[row]));
}

std::vector<std::string> StatusView::ApplyStep(int row, intptr_t s) {
    std::vector<std::string> lines;
    if (row < 0 || row > 10)
        return lines;
    const auto before = rows_;
    for (int r = row; r <= 10; ++r) {
        const bool keep = (row == core::kStepDataRead && s == core::kStateOk && r >= 9) ||
                          (row == core::kStepMotionSet && s == core::kStateOk && r == 10);
        if (!keep)
            rows_[r] = 0;
    }
    rows_[row] = s;
    for (int r = row; r <= 10; ++r) {
        if (rows_[r] != before[r])
            lines.push_back(RowText(r));
    }
    return lines;
}

std::string StatusView::ApplyMain(int m, const std::u16string& gameTitle) {
    std::u16string text;
    switch (m) {
        case core::kMainStopped:
            text = lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_STOP"));
            break;
        case core::kMainPreparing:
            text = lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_PREP"));
            break;
        case core::kMainConnecting:
            text = lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_CONNECT"));
            break;
        case core::kMainSearching:
            text = lang_.Text(std::u16string_view(u"DLG_MAIN_MSG_SEARCH"));
            // A long search shows a growing row of dots.
            if (lastMain_ == core::kMainSearching && main_.size() < 11)
                text = main_ + u".";
            else if (lastMain_ == core::kMainSearching)
                text = main_;
            break;
        case core::kMainGameTitle:
        case core::kMainGameRunning:
            text = gameTitle;
            break;
        default:
            return {};
    }
    lastMain_ = m;
    if (text == main_)
        return {};
    main_ = text;
    return platform::Utf16ToUtf8(main_);
}

std::string TimeStamp() {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm t{};
    localtime_r(&tv.tv_sec, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

}  // namespace console
