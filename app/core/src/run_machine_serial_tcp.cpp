// The serial and TCP machine: open (rates alternating, network search), alive and version
// checks, game search, ticks, and the lost link.
#include "core/run_machine.h"

#include <cstring>
#include <string>

#include "core/link_failure_texts.h"
#include "core/status_messages.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "run_machine_timing.h"
#include "settings/serial_baud.h"

namespace core {

using namespace run_timing;

// Builds the failure text used when the alive check gives up. Only a non-TCP record opened with
// port 0 gets the device the engine reports in its setting; any other case, or an empty path,
// falls back to the text for the open record.
std::string RunMachine::NoAnswerReason() {
    // A serial search opens the next device on each try: name the one that stayed silent.
    int setting[2] = {0, 0};
    // The engine's setting is read only here; its second entry is the device number that
    // SerialPortPath turns into a path.
    if (openRecord_.TYPE != kComTypeTcp && openRecord_.PORT == 0 &&
        engine_.GetSettingControlMiconEX(setting) == 1) {
        const std::string path = platform::SerialPortPath(setting[1]);
        if (!path.empty())
            return NoBoardAnswerOn(path);
    }
    return NoBoardAnswer(openRecord_);
}

// Called when an alive or version request cannot be written. retry_ is cleared so the next link
// starts its counts from zero.
void RunMachine::LinkLost() {
    retry_ = 0;
    // The device the port was opened on: a lost serial link is already closed by now.
    const std::string reason =
        LinkBroke(openRecord_, openRecord_.TYPE != kComTypeTcp ? openedDevice_ : std::string());
    status_.Step(kStepConnect, kStateFailed, reason);
    // boardChecked_ is set only after a first alive reply on this link, so a port that never
    // answered raises no lost-link notice.
    if (boardChecked_)
        ShowLinkLost(reason);
    // As when the board stops answering: the game is let go and found afresh after the
    // reconnect.
    if (session_.addonInitialised())
        session_.Lose();
    // kRunPrepare closes the engine, clears linkOpen_ and flips the baud alternation before the
    // next open.
    state_ = kRunPrepare;
}

// Runs one step per pass: each case acts once and sets state_ for the next pass. prev_ records
// where an alive check returns to, and retry_ counts requests or search tries within one series.
void RunMachine::SerialTcpState() {
    const bool tcp = com_.TYPE == kComTypeTcp;
    switch (state_) {
        case kRunPrepare: {
            status_.Main(kMainPreparing);
            engine_.CloseControlMiconEX();
            linkOpen_ = false;
            boardChecked_ = false;
            // Toggled on every prepare, TCP too. With two rates in SerialBaudOrder, consecutive
            // serial prepares use index 1 and 0 in turn; with one rate, index 0 is always used.
            baudAlternate_ = !baudAlternate_;
            if (tcp) {
                foundCount_ = 0;
                nextCandidate_ = 0;
                // Without auto search foundCount_ stays 0 from above, so a failed open goes
                // through kRunTcpNextBoard straight back to prepare.
                if (!com_.TCP_AUTO_SEARCH) {
                    openRecord_ = com_;
                    state_ = kRunTcpOpen;
                } else {
                    state_ = kRunTcpSearch;
                }
            } else {
                status_.Step(kStepPortOpen, kStateStarted);
                // Restarted here and checked at once in kRunSerialOpen, so each serial open waits
                // 2.5 s after its prepare.
                Restart(kSlotSerialOpen);
                openRecord_ = com_;
                const settings::SerialBaudAttempts rates = settings::SerialBaudOrder(com_.BOUDRATE);
                openRecord_.BOUDRATE = rates.rate[baudAlternate_ && rates.count > 1 ? 1 : 0];
                state_ = kRunSerialOpen;
            }
            break;
        }
        case kRunSerialOpen:
            if (Elapsed(kSlotSerialOpen) < 2500)
                break;
            Restart(kSlotSerialOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                linkOpen_ = true;
                int setting[2] = {0, 0};
                // Kept for LinkLost: it is the engine's chosen device when the setting can be
                // read, else the configured port.
                openedDevice_ = platform::SerialPortPath(
                    engine_.GetSettingControlMiconEX(setting) == 1 ? setting[1] : openRecord_.PORT);
                status_.Step(kStepPortOpen, kStateOk);
                retry_ = 0;
                // prev_ naming the open state marks this as the first alive check of the link,
                // whose success leads on to the version request.
                prev_ = kRunSerialOpen;
                repeatRequest_ = false;
                state_ = kRunAliveRequest;
            } else {
                status_.Step(kStepPortOpen, kStateFailed,
                             PortOpenFailure(openRecord_, engine_.GetOpenErrorControlMiconEX()));
                // Back through prepare, which flips the rate for the next attempt.
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpSearch:
            // Consecutive tries count as one search; its age is in the row's reason.
            if (retry_ == 0)
                searchStartedMs_ = platform::NowMs();
            // searchStartedMs_ is reset only when retry_ is 0. Example: three searches that find
            // no board give retry_ 1, 2 and 3, and the reported age runs from the first.
            status_.Step(kStepPortOpen, kStateSearching,
                         BoardSearchProgress(com_.UDP_PORT, platform::NowMs() - searchStartedMs_));
            Restart(kSlotSearchWait);
            ++retry_;
            // Earlier replies are dropped so the collect state reads only answers to this request.
            engine_.DelResTCPSettingData();
            if (engine_.CreateUDPClient() == 1 && engine_.ReqTCPSetting(com_.UDP_PORT) == 1) {
                state_ = kRunTcpSearchCollect;
            } else {
                retry_ = 0;
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpSearchCollect: {
            // Replies are gathered for 1.5 s after the request.
            if (Elapsed(kSlotSearchWait) < 1500)
                break;
            BoardSearchEntry* list = nullptr;
            int count = 0;
            foundCount_ = 0;
            if (engine_.GetResTCPSettingData(&list, &count) == 1 && list != nullptr && count > 0) {
                // The library's list is only valid until its next request: keep a copy, and
                // never more entries than the library hands out (kBoardSearchListMax).
                foundCount_ = count > kBoardSearchListMax ? kBoardSearchListMax : count;
                std::memcpy(found_.data(), list, sizeof(BoardSearchEntry) * foundCount_);
            }
            // Candidates are tried in list order from the first.
            if (foundCount_ > 0) {
                engine_.DeleteUDPClient();
                nextCandidate_ = 0;
                retry_ = 0;
                state_ = kRunTcpNextBoard;
            } else {
                state_ = kRunPrepare;
            }
            break;
        }
        // Each candidate is opened once; after the last, prepare starts a new search.
        case kRunTcpNextBoard:
            if (nextCandidate_ < foundCount_) {
                openRecord_ = com_;
                openRecord_.TCP_IP = found_[nextCandidate_].ipv4;
                openRecord_.TCP_PORT = found_[nextCandidate_].tcpPort;
                ++nextCandidate_;
                state_ = kRunTcpOpen;
            } else {
                state_ = kRunPrepare;
            }
            break;
        case kRunTcpOpen:
            // kSlotTcpOpen is not restarted by prepare, so an open proceeds at once when 2 s have
            // already passed since the last.
            if (Elapsed(kSlotTcpOpen) < 2000)
                break;
            status_.Step(kStepPortOpen, kStateStarted);
            Restart(kSlotTcpOpen);
            if (engine_.OpenControlMiconEX(&openRecord_) == 1) {
                linkOpen_ = true;
                status_.Step(kStepPortOpen, kStateOk);
                retry_ = 0;
                prev_ = kRunTcpOpen;
                repeatRequest_ = false;
                state_ = kRunAliveRequest;
            } else {
                status_.Step(kStepPortOpen, kStateFailed,
                             PortOpenFailure(openRecord_, engine_.GetOpenErrorControlMiconEX()));
                // A failed open moves on to the next candidate rather than searching again.
                state_ = kRunTcpNextBoard;
            }
            break;
        case kRunAliveRequest:
            if (prev_ == kRunSerialOpen || prev_ == kRunTcpOpen) {
                status_.Main(kMainConnecting);
                status_.Step(kStepConnect, kStateStarted);
            }
            Restart(kSlotAliveReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            // A request that cannot be written means the link is broken.
            if (engine_.ReqIsControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = kRunAliveReply;
            } else {
                LinkLost();
            }
            break;
        case kRunAliveReply:
            engine_.GetResDataControlMiconEX(&reply_);
            // With flags_.debug set, a missing acknowledgement is treated as a reply.
            if (reply_.ack || flags_.debug) {
                retry_ = 0;
                if (prev_ == kRunSerialOpen || prev_ == kRunTcpOpen) {
                    boardChecked_ = true;
                    status_.Step(kStepConnect, kStateOk);
                    ShowLinkBack();
                    repeatRequest_ = false;
                    state_ = kRunVersionRequest;
                } else {
                    // Later checks return to the state that asked for them: game search, sending
                    // or motion off.
                    state_ = prev_;
                }
            } else if (Elapsed(kSlotAliveReply) >= 100) {
                if (retry_ < kMaxAliveRequests) {
                    repeatRequest_ = true;
                    state_ = kRunAliveRequest;
                } else {
                    retry_ = 0;
                    const std::string reason = NoAnswerReason();
                    status_.Step(kStepConnect, kStateFailed, reason);
                    if (boardChecked_)
                        ShowLinkLost(reason);
                    // A TCP board that stops answering is skipped for the next candidate; serial
                    // goes back through prepare.
                    if (prev_ == kRunTcpOpen) {
                        state_ = kRunTcpNextBoard;
                    } else {
                        // The board is gone: a game served over it is let go (also one kept
                        // initialised while motion was off), and found afresh after the reconnect.
                        if (session_.addonInitialised())
                            session_.Lose();
                        state_ = kRunPrepare;
                    }
                }
            }
            break;
        case kRunVersionRequest:
            Restart(kSlotVersionReply);
            ++retry_;
            if (!repeatRequest_)
                engine_.ClearResDataControlMiconEX();
            repeatRequest_ = false;
            if (engine_.ReqVerControlMiconEX(kWriteTimeoutMs) == 1) {
                state_ = kRunVersionReply;
            } else {
                LinkLost();
            }
            break;
        case kRunVersionReply:
            engine_.GetResDataControlMiconEX(&reply_);
            // Only a version flagged valid is copied into board_.
            if (reply_.versionValid == 1) {
                board_.valid = 1;
                std::memcpy(board_.version, reply_.version, sizeof board_.version);
                status_.Version(board_.version);
                retry_ = 0;
                state_ = kRunGameSearch;
            } else if (Elapsed(kSlotVersionReply) >= 100) {
                if (retry_ < kMaxVersionRequests) {
                    repeatRequest_ = true;
                    state_ = kRunVersionRequest;
                } else {
                    // Not valid, also when an earlier link of this run had reported one.
                    board_.valid = 0;
                    // "000" is shown when no valid version came after kMaxVersionRequests
                    // requests; the game search still follows.
                    std::memcpy(board_.version, "000", 3);
                    status_.Version(board_.version);
                    retry_ = 0;
                    state_ = kRunGameSearch;
                }
            }
            break;
        case kRunGameSearch: {
            motionRunningReported_ = false;
            if (!MotionEnabled()) {
                state_ = kRunMotionOff;
                break;
            }
            // The search and the alive check share one wake-up: both timers are read and
            // restarted at the pass's start, and a search that finds nothing is followed by the
            // alive check at once even when that comes a little early (once, after this state
            // was entered with the two timers apart). Separate timers drift apart by the
            // search's own duration and would wake the thread twice a second.
            const uint64_t passStart = platform::NowMs();
            bool searched = false;
            // Both timers use passStart, read once. Example: entering with the search slot at 0
            // and the alive slot at 500, the pass at 1000 searches, finds nothing, and sets both
            // slots to 1000, so they stay aligned.
            if (passStart - slots_[kSlotGameSearch] >= 1000) {
                slots_[kSlotGameSearch] = passStart;
                RestWhileWaiting();
                if (SearchGame()) {
                    retry_ = 0;
                    prev_ = kRunGameSearch;
                    state_ = kRunSending;
                    break;
                }
                searched = true;
            }
            // Set before the alive check so its reply returns here.
            prev_ = kRunGameSearch;
            if (searched || passStart - slots_[kSlotIdleAlive] >= 1000) {
                slots_[kSlotIdleAlive] = passStart;
                state_ = kRunAliveRequest;
            }
            break;
        }
        case kRunTickRetry:
            // prev_ differing from kRunSending makes the next sending pass hand true to
            // TickWhenDue, as after a game search or an alive check.
            prev_ = kRunTickRetry;
            state_ = kRunSending;
            break;
        case kRunSending: {
            if (!MotionEnabled()) {
                prev_ = kRunSending;
                state_ = kRunMotionOff;
                break;
            }
            // When TickWhenDue returns false no alive check is scheduled on this pass; its other
            // arguments name the retry state, the give-up state and the home slot.
            if (!TickWhenDue(kSlotSampling, prev_ != kRunSending, kRunTickRetry, kRunGameSearch,
                             kSlotHome))
                break;
            prev_ = kRunSending;
            // While ticks run, the board is checked once a second and the reply returns to
            // kRunSending.
            if (Elapsed(kSlotRunAlive) >= 1000) {
                Restart(kSlotRunAlive);
                state_ = kRunAliveRequest;
            }
            break;
        }
        case kRunMotionOff:
            status_.Main(kMainConnecting);
            status_.Step(kStepSearch, kStateBlank);
            prev_ = kRunMotionOff;
            // With motion off the link is still checked every second; a re-enabled motion is seen
            // only on passes where no check is due.
            if (Elapsed(kSlotStoppedAlive) >= 1000) {
                Restart(kSlotStoppedAlive);
                state_ = kRunAliveRequest;
            } else if (MotionEnabled()) {
                state_ = kRunGameSearch;
            }
            break;
        // Any unknown state starts over from prepare.
        default:
            state_ = kRunPrepare;
            break;
    }
}

}  // namespace core
