// Substitute Motionnet driver: a stand-in for the outside Motionnet board library, with the
// same entry point and operation slots, that simulates a bus (see sim_bus.h). No hardware is
// used.

#include "ormcs/fieldbus_driver.h"
#include "sim_bus.h"

namespace {

/// Highest line (board) number the substitute accepts, as the settings dialog allows.
constexpr int kMaxLine = 2;

class MNetSubstitute final : public IMotionnetDriver {
  public:
    explicit MNetSubstitute(subst::SimConfig config) : bus_(std::move(config)) {}
    subst::SimBus& bus() { return bus_; }

    void Release() override;
    int Open(MotionnetOpenRecord* record) override {
        if (record == nullptr || record->lineNo < 0 || record->lineNo > kMaxLine)
            return 0;
        return bus_.Open() ? 1 : 0;
    }
    void Close() override { bus_.Close(); }
    int IsOpen() override { return bus_.IsOpen() ? 1 : 0; }
    int EmergencyStopState() override { return bus_.Emergency() ? 1 : 0; }
    void MoveAxis(std::int16_t axis, const MotionnetMoveRecord* move) override {
        if (move == nullptr || !bus_.IsOpen())
            return;
        bus_.RecordMove("motionnet", axis, move->speed, move->accel, move->decel, move->position);
    }
    /// out = {state 1 (connected), servo on, alarm, emergency stop}.
    int SlaveState(int index, int out[4]) override {
        if (out == nullptr || index < 0 || index >= bus_.SlaveCount())
            return 0;
        out[0] = 1;
        out[1] = bus_.ServoOn() ? 1 : 0;
        out[2] = bus_.AlarmNumber() != 0 && bus_.AlarmSlave() == index ? 1 : 0;
        out[3] = bus_.Emergency() ? 1 : 0;
        return 1;
    }
    int ReceivePoll() override { return bus_.ReceivePoll(); }
    int SlaveCount() override { return bus_.SlaveCount(); }
    int ServoOnSlaveCount() override { return bus_.ServoOn() ? bus_.SlaveCount() : 0; }

  private:
    subst::SimBus bus_;
};

void MNetSubstitute::Release() {
    subst::ForgetBus(&bus_);
    delete this;
}

}  // namespace

/// Entry point: a new interface object, or none when ORMDRV_MNET_NO_OBJECT=1. The test controls
/// are in sim_controls.cpp.
extern "C" __attribute__((visibility("default"))) IMotionnetDriver* GetMNetPPCIe8603() {
    return subst::MakeDriver<MNetSubstitute>("ORMDRV_MNET");
}
