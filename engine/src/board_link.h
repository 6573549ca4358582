#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "actuator_command.h"
#include "field_bus_link.h"
#include "frame_batch.h"
#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"
#include "ormcs/physics_data.h"
#include "rx_framer.h"
#include "serial_link.h"
#include "tcp_link.h"

namespace engine {

/// The controller link: serial port, TCP connection or field bus (at most one open), the
/// request frames, the reply parsing into the response record, the single-actuator command with
/// its lock vibration and clamps, the direct axis commands and the controller state block.
class BoardLink final : public ActuatorCommandSink {
  public:
    /// Write time-out of the actuator commands on the serial port, ms.
    static constexpr int kCommandWriteTimeoutMs = 50;

    BoardLink();

    /// Closes every link, then opens the one @p com names. 1 when open, else 0.
    int Open(const ComSetting* com);
    /// Why the last Open of a serial port or TCP connection failed (OS error text, device or
    /// address, usual remedy); empty after a successful open and for the field buses, whose
    /// drivers report no reasons.
    std::string LastOpenError();
    /// Closes serial, TCP and both field buses.
    void Close();
    /// {baud, port} of the open serial port: 1, else 0.
    int GetSerialSetting(int out[2]);

    /// Sends a fixed request frame: 1 when every byte went out, else 0.
    int SendRequest(const std::uint8_t* frame, std::size_t len, int writeTimeoutMs);
    /// Zeroes the response record.
    void ClearResponse() { response_ = ResponseRecord{}; }
    /// One non-blocking poll of the active link; see the export for the result.
    int ReceivePoll();
    /// Copies the response record: 1, or 0 for null.
    int GetResponse(ResponseRecord* out) const;

    /// The single-actuator command. Always 0 once the arguments are there (a failed transfer
    /// shows only as missing replies), -1 for a null argument.
    int SendActuatorCommand(const ActuatorSlot* slot, const ActuatorMove* move,
                            const ActuatorTarget* target, const BoardInfo* board, int flags,
                            CommandSource source = CommandSource::kOther);
    /// ActuatorCommandSink: the cueing step's and the return to centre's way in.
    int SendActuator(const ActuatorSlot& slot, const ActuatorMove& move,
                     const ActuatorTarget& target, const BoardInfo& board, int flags,
                     CommandSource source) override {
        return SendActuatorCommand(&slot, &move, &target, &board, flags, source);
    }
    /// ActuatorCommandSink: the sent-target record of @p axis, with who sent it.
    SentPosition LastSent(int axis) const override;
    /// From here until EndFrameBatch() the actuator frames for serial and TCP are collected
    /// and handed to the link in one write at the end (the bytes on the wire are the same as
    /// frame by frame). Field buses take their moves one by one as before. Nesting is allowed;
    /// the outermost end writes.
    ///
    /// A batch opened with @p newestWins (the cueing step's) is dropped at the end when the
    /// frames written before are still queued for the wire: the next step's targets replace
    /// it instead of waiting behind it, so a link slower than the step rate adds at most one
    /// step of lag. Such batches are also not drained: the step does not wait for the wire.
    void BeginFrameBatch(bool newestWins = false) {
        if (batchDepth_++ == 0) {
            newestWins_ = newestWins;
        }
    }
    void EndFrameBatch();

    /// What the serial and TCP sides were given: write calls and bytes (for tests and benches).
    struct WriteStats {
        std::uint64_t writes = 0;
        std::uint64_t bytes = 0;
        std::uint64_t skippedBatches = 0;  ///< newest-wins batches dropped on a busy link
    };
    const WriteStats& writeStats() const { return writeStats_; }

    /// For an owner that serialises the link with a lock of its own: a serial write that would
    /// wait for the wire (requests, single commands, centring) returns once the driver has the
    /// bytes and leaves the wait owed; the owner takes it with TakeOwedDrain() under its lock
    /// and calls DrainSerial() after releasing it, so other threads do not wait for the wire.
    void DeferDrains(bool on) { deferDrains_ = on; }
    /// True once (then cleared) when a deferred write still has to wait for the wire.
    bool TakeOwedDrain() { return std::exchange(drainOwed_, false); }
    /// Waits until the serial bytes written so far are on the wire; needs no lock.
    void DrainSerial() { serial_.Drain(); }

    /// Direct axis commands for the slots of @p layout: 0, or -1 for null.
    int SendAxisCommands(const AxisCommand* cmds, const ActuatorSetting& layout);
    /// Copies the state block and, with no serial or TCP link, fills the slave table: see the
    /// export for the result.
    int GetState(ControllerState* state, SlaveTable* slaves);
    /// Copies the last position the link took per axis 1..8 since the last Open (see the
    /// export). Safe on any thread without the owner's lock: never blocks, never allocates.
    void CopySentTargets(SentTargets& out) const;

    /// The field-bus back-ends (null = not loaded). The link does not own them.
    void SetFieldBuses(FieldBusLink* etherCat, FieldBusLink* motionnet) {
        etherCat_ = etherCat;
        motionnet_ = motionnet;
    }
    /// An extra receiver polled by ReceivePoll (the TCP-setting receiver); null = none.
    void SetAuxiliaryPoll(int (*poll)()) { auxPoll_ = poll; }

    /// For tests: the serial side and the TCP side.
    SerialLink& serial() { return serial_; }
    TcpLink& tcp() { return tcp_; }
    const ResponseRecord& response() const { return response_; }

  private:
    struct VibrationState {
        bool active = false;
        std::uint64_t halfStart = 0;
        int phase = 0;
        std::int32_t base = 0;
    };

    // Sends one frame over the first open transport; a failed transfer is not reported (it
    // only leaves the sent-target record as it was).
    void Transfer(const std::uint8_t* frame, std::size_t len, int axis, const ActuatorMove& move,
                  int position, CommandSource source);
    struct FramesWritten {
        bool taken = false;            // the transport took every byte
        std::uint64_t wireFreeAt = 0;  // serial: when (ms) the last byte leaves the line, else 0
    };
    // One write of @p len bytes of actuator frames to serial or TCP, counted in writeStats_.
    FramesWritten WriteFrames(const std::uint8_t* bytes, std::size_t len, bool drain = true);
    // The sent-target record: @p axis (1..8, others ignored) was sent @p position by @p source.
    void RecordSent(int axis, std::int32_t position, CommandSource source);
    // Frames of the open batch: kept until the batch is written (then recorded) or dropped.
    void NoteBatchTarget(int axis, std::int32_t position, CommandSource source);
    void RecordBatchTargets();
    // A serial write that waits for the wire afterwards when @p drain is set (or owes that wait,
    // see DeferDrains). True when every byte was taken.
    bool SerialWrite(const std::uint8_t* bytes, std::size_t len, int timeoutMs, bool drain);
    void FlushBatch();
    // True while earlier frames are still on their way: queued in the driver or the socket,
    // or (serial) the previous step's frames still within their wire time at the line rate,
    // which covers drivers, adapters and pseudo-terminals that do not report their queue.
    bool LinkBusy();
    int AuxPoll() const { return auxPoll_ != nullptr ? auxPoll_() : 0; }

    SerialLink serial_;
    TcpLink tcp_;
    RxFramer serialFramer_;
    ResponseRecord response_{};
    ControllerState state_{};
    // Per axis 1..8 the last position the link took, whoever sent it: bit 32 set when known,
    // bit 33 when the cueing step sent it, the position in the low 32 bits. This is the one
    // record of where each axis was commanded: the step's slew limit and ramp, the view, park
    // and test moves all start from it. Written under the owner's lock, read by
    // CopySentTargets without it.
    std::array<std::atomic<std::uint64_t>, kSentTargetAxes> sent_{};
    // Positions of the frames in the open batch (bit k of batchAxes_: axis k + 1 has one; of
    // batchByStep_: the cueing step sent it).
    std::array<std::int32_t, kSentTargetAxes> batchTarget_{};
    std::uint32_t batchAxes_ = 0;
    std::uint32_t batchByStep_ = 0;
    VibrationState vibration_[8];
    FieldBusLink* etherCat_ = nullptr;
    FieldBusLink* motionnet_ = nullptr;
    int (*auxPoll_)() = nullptr;
    FrameBatch batch_;
    int batchDepth_ = 0;
    bool newestWins_ = false;
    std::uint64_t wireFreeAtMs_ = 0;       // serial: when the frames written so far are on the wire
    std::uint64_t stepOnWireUntilMs_ = 0;  // serial: when the last step's frames are
    WriteStats writeStats_;
    // Open runs on the run thread; the reason may be asked for from another thread.
    std::mutex errorMutex_;
    std::string lastOpenError_;
    bool deferDrains_ = false;
    bool drainOwed_ = false;
};

/// Collects the frames written during its lifetime into one write.
class FrameBatchScope {
  public:
    explicit FrameBatchScope(BoardLink& link, bool newestWins = false) : link_(link) {
        link_.BeginFrameBatch(newestWins);
    }
    ~FrameBatchScope() { link_.EndFrameBatch(); }
    FrameBatchScope(const FrameBatchScope&) = delete;
    FrameBatchScope& operator=(const FrameBatchScope&) = delete;

  private:
    BoardLink& link_;
};

}  // namespace engine
