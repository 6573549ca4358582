/*
 * Drives the controller board over the transport Open selected: serial, TCP or one of two
 * field-bus back-ends. Actuator commands are clamped and turned into hex frames. Each frame is
 * written at once or collected into a batch that EndFrameBatch writes in one go; a newest-wins
 * batch is dropped while the link is still busy with the previous one. Each accepted serial or TCP
 * write, and each field-bus move, updates per-axis sent-position words that other threads read
 * without a lock. Serial and TCP replies pass through framers that parse them into response_,
 * which GetResponse copies out.
 */
#include "board_link.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "board_frames.h"
#include "platform/clock.h"
#include "response_parser.h"

namespace engine {
namespace {

// Move triple a field bus gets while the lock vibration is on: the vibration needs a fast axis
// whatever the stage's own settings are.
constexpr ActuatorMove kVibrationMove{250, 3000, 3000};

}  // namespace

// Both framers parse into response_, so GetResponse sees serial and TCP replies in one record.
BoardLink::BoardLink() {
    serialFramer_.Configure(kStx, kEtx, kAck, &ParseBoardResponse, &response_);
    tcp_.framer().Configure(kStx, kEtx, kAck, &ParseBoardResponse, &response_);
}

int BoardLink::Open(const ComSetting* com) {
    // A null record is refused before anything else happens, so a bad call cannot drop a link
    // that is in use.
    if (com == nullptr) {
        return 0;
    }
    // Closing every transport first keeps at most one open. A leftover stepOnWireUntilMs_ from the
    // old link would otherwise make LinkBusy skip the first steps.
    Close();
    wireFreeAtMs_ = 0;
    stepOnWireUntilMs_ = 0;
    // A new link (maybe another board, or one that restarted) has been told nothing yet.
    for (auto& entry : sent_) {
        entry.store(0, std::memory_order_relaxed);
    }
    bool ok = false;
    std::string why;
    switch (com->TYPE) {
        case kComTypeTcp:
            ok = tcp_.Open(com->TCP_IP, com->TCP_PORT);
            why = tcp_.lastError();
            break;
        // The field-bus drivers give no reason text, so why stays empty and lastOpenError_ is
        // cleared even when the open fails.
        case kComTypeEtherCat:
            ok = etherCat_ != nullptr && etherCat_->Open(*com);
            break;
        case kComTypeMotionnet:
            ok = motionnet_ != nullptr && motionnet_->Open(*com);
            break;
        default:
            ok = serial_.Open(com->BOUDRATE, com->PORT);
            why = serial_.lastError();
            // Only the serial framer is reset here, so reply bytes left over from an earlier port
            // are not joined to the first new reply.
            if (ok) {
                serialFramer_.Reset();
            }
            break;
    }
    {
        std::lock_guard<std::mutex> lock(errorMutex_);
        lastOpenError_ = ok ? std::string() : why;
    }
    if (!ok) {
        Close();
        return 0;
    }
    return 1;
}

std::string BoardLink::LastOpenError() {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastOpenError_;
}

void BoardLink::Close() {
    serial_.Close();
    tcp_.Close();
    if (etherCat_ != nullptr) {
        etherCat_->Close();
    }
    if (motionnet_ != nullptr) {
        motionnet_->Close();
    }
}

int BoardLink::GetSerialSetting(int out[2]) {
    return serial_.GetSetting(out) ? 1 : 0;
}

// Serial is tried before TCP. With only a field bus open, or nothing open, the result is 0.
int BoardLink::SendRequest(const std::uint8_t* frame, std::size_t len, int writeTimeoutMs) {
    if (serial_.IsOpen()) {
        return SerialWrite(frame, len, writeTimeoutMs, true) ? 1 : 0;
    }
    if (tcp_.HasSocket()) {
        return tcp_.Write(frame, len) ? 1 : 0;
    }
    return 0;
}

int BoardLink::ReceivePoll() {
    if (serial_.IsOpen()) {
        std::uint8_t buf[128];
        // Reads at most 128 bytes per poll. A result of 1 means bytes were read, not that a reply
        // is complete.
        const int n = serial_.Read(buf, sizeof buf);
        if (n <= 0) {
            return 0;
        }
        serialFramer_.Feed(buf, static_cast<std::size_t>(n));
        return 1;
    }
    if (tcp_.HasSocket()) {
        // The TCP link's own bytes go to the response record; what this call reports is the
        // TCP-setting receiver's poll, as the run loop's TCP-setting exchange expects.
        tcp_.Poll();
        return AuxPoll();
    }
    if (etherCat_ != nullptr && etherCat_->IsOpen()) {
        return etherCat_->ReceivePoll();
    }
    if (motionnet_ != nullptr && motionnet_->IsOpen()) {
        return motionnet_->ReceivePoll();
    }
    // No controller link: the TCP-setting receiver still has to be served while the run loop
    // waits for board replies.
    return AuxPoll();
}

int BoardLink::GetResponse(ResponseRecord* out) const {
    if (out == nullptr) {
        return 0;
    }
    *out = response_;
    return 1;
}

bool BoardLink::SerialWrite(const std::uint8_t* bytes, std::size_t len, int timeoutMs, bool drain) {
    // With deferDrains_ set, the driver skips its wait and drainOwed_ records that a wait is due.
    // A write that fails owes nothing.
    const bool written = serial_.Write(bytes, len, timeoutMs, drain && !deferDrains_);
    if (written && drain && deferDrains_) {
        drainOwed_ = true;
    }
    return written;
}

BoardLink::FramesWritten BoardLink::WriteFrames(const std::uint8_t* bytes, std::size_t len,
                                                bool drain) {
    FramesWritten result;
    if (serial_.IsOpen()) {
        result.taken = SerialWrite(bytes, len, kCommandWriteTimeoutMs, drain);
        const int baud = serial_.baud();
        if (baud > 0) {
            // Ten bit times per byte (8N1), rounded up to whole milliseconds.
            const std::uint64_t wireMs =
                (static_cast<std::uint64_t>(len) * 10000u + static_cast<std::uint64_t>(baud) - 1) /
                static_cast<std::uint64_t>(baud);
            // Starting from the later of now and the previous free time makes back-to-back writes
            // add their wire times instead of overlapping them.
            wireFreeAtMs_ = std::max(wireFreeAtMs_, platform::NowMs()) + wireMs;
        }
        ++writeStats_.writes;
        writeStats_.bytes += len;
        result.wireFreeAt = wireFreeAtMs_;
        return result;
    }
    // TCP has no line rate here, so wireFreeAt stays 0 and only the socket queue shows that the
    // link is busy.
    if (tcp_.HasSocket()) {
        result.taken = tcp_.Write(bytes, len);
        ++writeStats_.writes;
        writeStats_.bytes += len;
    }
    return result;
}

namespace {
constexpr std::uint64_t kSentKnown = std::uint64_t{1} << 32;
constexpr std::uint64_t kSentByStep = std::uint64_t{1} << 33;
}  // namespace

void BoardLink::RecordSent(int axis, std::int32_t position, CommandSource source) {
    if (axis < 1 || axis > kSentTargetAxes) {
        return;
    }
    // Casting through uint32 keeps the two's-complement bits. For example, -5 is stored as
    // 0xFFFFFFFB in the low word, and LastSent turns it back into -5.
    const std::uint64_t word = kSentKnown |
                               (source == CommandSource::kCueingStep ? kSentByStep : 0) |
                               static_cast<std::uint32_t>(position);
    sent_[static_cast<std::size_t>(axis - 1)].store(word, std::memory_order_relaxed);
}

void BoardLink::NoteBatchTarget(int axis, std::int32_t position, CommandSource source) {
    if (axis < 1 || axis > kSentTargetAxes) {
        return;
    }
    const std::uint32_t bit = 1u << (axis - 1);
    // A later frame for the same axis in one batch overwrites the earlier position, and its source
    // alone sets the byStep bit.
    batchTarget_[static_cast<std::size_t>(axis - 1)] = position;
    batchAxes_ |= bit;
    batchByStep_ =
        source == CommandSource::kCueingStep ? (batchByStep_ | bit) : (batchByStep_ & ~bit);
}

void BoardLink::RecordBatchTargets() {
    // Called only after the batch bytes were taken, so a dropped or refused batch never reaches
    // sent_.
    for (int k = 0; k < kSentTargetAxes; ++k) {
        const std::uint32_t bit = 1u << k;
        if ((batchAxes_ & bit) != 0) {
            RecordSent(
                k + 1, batchTarget_[static_cast<std::size_t>(k)],
                (batchByStep_ & bit) != 0 ? CommandSource::kCueingStep : CommandSource::kOther);
        }
    }
    batchAxes_ = 0;
}

SentPosition BoardLink::LastSent(int axis) const {
    if (axis < 1 || axis > kSentTargetAxes) {
        return {};
    }
    const std::uint64_t word =
        sent_[static_cast<std::size_t>(axis - 1)].load(std::memory_order_relaxed);
    SentPosition p;
    p.known = (word & kSentKnown) != 0;
    p.byStep = (word & kSentByStep) != 0;
    p.position = static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    return p;
}

// Each axis is one atomic load, so the known flag and target of one axis always match. Different
// axes may come from different moments.
void BoardLink::CopySentTargets(SentTargets& out) const {
    for (int k = 0; k < kSentTargetAxes; ++k) {
        const std::uint64_t word =
            sent_[static_cast<std::size_t>(k)].load(std::memory_order_relaxed);
        out.axis[k].known = (word & kSentKnown) != 0 ? 1 : 0;
        out.axis[k].target = static_cast<std::int32_t>(static_cast<std::uint32_t>(word));
    }
}

void BoardLink::FlushBatch() {
    // This write drains like a single command. batchAxes_ is cleared even after a failed write, so
    // those targets are never recorded later.
    if (!batch_.empty()) {
        if (WriteFrames(batch_.data(), batch_.size()).taken) {
            RecordBatchTargets();
        }
        batch_.Clear();
    }
    batchAxes_ = 0;
}

bool BoardLink::LinkBusy() {
    if (serial_.IsOpen()) {
        // stepOnWireUntilMs_ covers ports whose driver reports an empty queue while the bytes are
        // still on the line.
        return serial_.OutputQueued() > 0 || platform::NowMs() < stepOnWireUntilMs_;
    }
    return tcp_.OutputQueued() > 0;
}

void BoardLink::EndFrameBatch() {
    // Only the outermost end writes. An extra end at depth 0 does nothing.
    if (batchDepth_ == 0 || --batchDepth_ > 0 || batch_.empty()) {
        return;
    }
    if (!newestWins_) {
        FlushBatch();
        return;
    }
    if (LinkBusy()) {
        ++writeStats_.skippedBatches;
    } else {
        // No drain here, so the step returns at once. The stored wire time makes the next step's
        // batch skip while these bytes are still going out.
        const FramesWritten written = WriteFrames(batch_.data(), batch_.size(), false);
        stepOnWireUntilMs_ = written.wireFreeAt;
        if (written.taken) {
            RecordBatchTargets();
        }
    }
    batch_.Clear();
    batchAxes_ = 0;  // a skipped step's targets were never sent
}

void BoardLink::Transfer(const std::uint8_t* frame, std::size_t len, int axis,
                         const ActuatorMove& move, int position, CommandSource source) {
    if (serial_.IsOpen() || tcp_.HasSocket()) {
        // Outside a batch, each frame is written and drained on its own.
        if (batchDepth_ == 0) {
            if (WriteFrames(frame, len).taken) {
                RecordSent(axis, position, source);
            }
            return;
        }
        // A full buffer goes out first, so no frame is ever dropped or reordered.
        if (!batch_.Append(frame, len)) {
            FlushBatch();
            batch_.Append(frame, len);
        }
        NoteBatchTarget(axis, position, source);
    } else if (etherCat_ != nullptr && etherCat_->IsOpen()) {
        // Field buses get the move triple instead of the frame, and their target is recorded
        // without a result to check.
        etherCat_->MoveAxis(axis, move, position);
        RecordSent(axis, position, source);
    } else if (motionnet_ != nullptr && motionnet_->IsOpen()) {
        motionnet_->MoveAxis(axis, move, position);
        RecordSent(axis, position, source);
    }
}

int BoardLink::SendActuatorCommand(const ActuatorSlot* slot, const ActuatorMove* move,
                                   const ActuatorTarget* target, const BoardInfo* board, int flags,
                                   CommandSource source) {
    if (slot == nullptr || move == nullptr || target == nullptr || board == nullptr) {
        return -1;
    }
    const int axis = slot->INF_AXISNO;
    std::int64_t position = target->position;
    // Vibration state exists only for axis numbers 0 to 7; other axes send the target as given.
    if (axis >= 0 && axis <= 7) {
        VibrationState& v = vibration_[axis];
        if (target->vibration == 0) {
            v.active = false;
        } else {
            if (!v.active) {
                v.active = true;
                v.base = target->position;
            }
            // While vibrating, the held base stands in for any new target.
            const std::uint64_t now = platform::NowMs();
            // The phase flips every period/2 ms, so with base 1000 and amplitude 50 the positions
            // alternate between 1050 and 950. On a fresh state halfStart is 0, so the first
            // vibrating call flips at once.
            if (static_cast<std::int64_t>(now - v.halfStart) >= target->period / 2) {
                v.phase ^= 1;
                v.halfStart = now;
            }
            position =
                static_cast<std::int64_t>(v.base) +
                (v.phase == 1 ? target->amplitude : -static_cast<std::int64_t>(target->amplitude));
        }
    }
    // Over-stroke clamp, then the movable range around the centre.
    if (position > slot->INF_STROKE) {
        // For example, stroke 4000 and position 4100 give 4000, or 0 when INF_REVERSE is non-zero.
        position = slot->INF_REVERSE != 0 ? 0 : slot->INF_STROKE;
    }
    if (position < 0) {
        position = 0;
    }
    if (slot->INF_TOMOVE != 0) {
        const std::int64_t centre = slot->INF_CENTER;
        // For example, centre 2000, INF_TOMOVE 1500 and stroke 4000 give the range 500 to 3500, so
        // 3800 becomes 3500 and 300 becomes 500.
        const std::int64_t hi = std::min<std::int64_t>(centre + slot->INF_TOMOVE, slot->INF_STROKE);
        const std::int64_t lo = std::max<std::int64_t>(centre - slot->INF_TOMOVE, 0);
        if (position > centre) {
            position = std::min(position, hi);
        } else if (position < centre) {
            position = std::max(position, lo);
        }
    }
    // Clamping before the cast keeps the narrowing to int32 defined for any int64 value.
    const auto pos32 = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(position, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()));

    ActuatorFrameFields f;
    f.axis = axis;
    f.accel = move->accel;
    f.decel = move->decel;
    f.speed = move->speed;
    f.position = pos32;
    f.vibration = target->vibration != 0;
    f.period = target->period;
    f.amplitude = target->amplitude;
    std::uint8_t frame[kMaxActuatorFrameSize];
    std::size_t len;
    if (UsesCurrentFrame(board->version[0])) {
        // Mode bit 0 marks a seat-C slot and bit 1 copies bit 0 of flags. A seat-C slot with flags
        // 1 sends mode 3.
        const int mode = (slot->INF_TYPE == kSlotTypeSeatC ? 1 : 0) | ((flags & 1) != 0 ? 2 : 0);
        len = BuildCurrentActuatorFrame(f, mode, frame);
    } else {
        len = BuildLegacyActuatorFrame(f, frame);
    }
    // On a field bus a vibrating axis moves with kVibrationMove. The serial and TCP frame carries
    // the caller's triple.
    Transfer(frame, len, axis, f.vibration ? kVibrationMove : *move, pos32, source);

    // state_ keeps targets for axes 1 to 7 only, and GetState hands this block out.
    if (axis >= 1 && axis <= 7) {
        state_.axis[axis - 1].target = pos32;
    }
    return 0;
}

int BoardLink::SendAxisCommands(const AxisCommand* cmds, const ActuatorSetting& layout) {
    if (cmds == nullptr) {
        return -1;
    }
    for (int i = 0; i < kAxisCommandCount; ++i) {
        const AxisCommand& c = cmds[i];
        const int axis = i + 1;
        const ActuatorSlot* slot = nullptr;
        // The first slot whose INF_AXISNO matches is used, and commands for axes with no slot are
        // skipped.
        for (const ActuatorSlot& s : layout.slot) {
            if (s.INF_AXISNO == axis) {
                slot = &s;
                break;
            }
        }
        if (c.enabled == 0 || slot == nullptr) {
            continue;
        }
        const std::uint32_t stroke = static_cast<std::uint32_t>(slot->INF_STROKE);
        // The unsigned comparison caps the target at the stroke, so target 5000 with stroke 4000
        // sends 4000.
        const std::uint32_t position = std::min(c.target, stroke);
        ActuatorFrameFields f;
        f.axis = axis;
        f.accel = c.accel;
        f.decel = c.decel;
        f.speed = c.speed;
        f.position = static_cast<std::int32_t>(position);
        f.vibration = c.vibration != 0;
        f.period = c.period;
        f.amplitude = c.amplitude;
        std::uint8_t frame[kMaxActuatorFrameSize];
        // Direct commands always use the legacy frame and are recorded as kOther.
        const std::size_t len = BuildLegacyActuatorFrame(f, frame);
        Transfer(frame, len, axis, ActuatorMove{c.speed, c.accel, c.decel},
                 static_cast<std::int32_t>(position), CommandSource::kOther);
    }
    return 0;
}

int BoardLink::GetState(ControllerState* state, SlaveTable* slaves) {
    if (state == nullptr || slaves == nullptr) {
        return 0;
    }
    *state = state_;
    // With serial or TCP open, only the state block is copied and the result is 0. Otherwise the
    // result is 1, and the slave table is filled only when a field bus is open.
    if (serial_.IsOpen() || tcp_.HasSocket()) {
        return 0;
    }
    if (etherCat_ != nullptr && etherCat_->IsOpen()) {
        etherCat_->FillSlaveTable(*slaves);
    } else if (motionnet_ != nullptr && motionnet_->IsOpen()) {
        motionnet_->FillSlaveTable(*slaves);
    }
    return 1;
}

}  // namespace engine
