// Substitute EtherCAT driver: a stand-in for the outside EtherCAT master library, with the same
// entry point and operation slots, that simulates a bus (see sim_bus.h). No hardware is used.

#include <cstdio>
#include <cstring>

#include "ormcs/fieldbus_driver.h"
#include "sim_bus.h"

namespace {

/// EtherCAT slave state reported for every slave while the bus is open (operational).
constexpr int kSlaveStateOperational = 8;

class SoemSubstitute final : public IEtherCatDriver {
  public:
    explicit SoemSubstitute(subst::SimConfig config) : bus_(std::move(config)) {}
    subst::SimBus& bus() { return bus_; }

    void Release() override;
    void Stop() override { bus_.Close(); }
    int IsOpen() override { return bus_.IsOpen() ? 1 : 0; }
    int NextAdapter(int first, char* name, int nameSize, char* description,
                    int descriptionSize) override {
        if (first != 0)
            next_ = 0;
        const auto& list = bus_.config().adapters;
        if (next_ >= list.size() || name == nullptr || description == nullptr || nameSize < 1 ||
            descriptionSize < 1) {
            return 0;
        }
        Copy(list[next_].first, name, nameSize);
        Copy(list[next_].second, description, descriptionSize);
        ++next_;
        return 1;
    }
    void FreeAdapterList() override { next_ = 0; }
    int Unused6() override { return 0; }
    void Close() override { bus_.Close(); }
    int ReceivePoll() override { return bus_.ReceivePoll(); }
    int SlaveCount() override { return bus_.SlaveCount(); }
    int Unused10() override { return 0; }
    int ServoOnState() override { return bus_.ServoOn() ? 1 : 0; }
    int EmergencyStopState() override { return bus_.Emergency() ? 1 : 0; }
    int AlarmState() override { return bus_.AlarmNumber() != 0 ? 1 : 0; }
    int AlarmNumber() override { return bus_.AlarmNumber(); }
    int AlarmSlaveNumber() override { return bus_.AlarmSlave(); }
    void MoveAxis(int axis, const EtherCatMoveRecord* move) override {
        if (move == nullptr || !bus_.IsOpen())
            return;
        bus_.RecordMove("ethercat", axis, move->speed, move->accel, move->decel, move->position);
    }
    int SlaveState(int index, int* state) override {
        if (state == nullptr || index < 0 || index >= bus_.SlaveCount())
            return 0;
        *state = kSlaveStateOperational;
        return 1;
    }
    int Open(const char* adapterName, EtherCatOpenOptions* options) override {
        if (options == nullptr || adapterName != options->adapterName)
            return 0;
        // Without automatic search the named adapter must exist.
        if (options->autoSearch != 1) {
            bool known = false;
            for (const auto& a : bus_.config().adapters) {
                known = known || a.first == adapterName;
            }
            if (!known)
                return 0;
        }
        return bus_.Open() ? 1 : 0;
    }

  private:
    static void Copy(const std::string& text, char* out, int size) {
        const size_t n = text.size() < static_cast<size_t>(size - 1)
                             ? text.size()
                             : static_cast<size_t>(size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }

    subst::SimBus bus_;
    size_t next_ = 0;
};

void SoemSubstitute::Release() {
    subst::ForgetBus(&bus_);
    delete this;
}

}  // namespace

/// Entry point: a new interface object, or none when ORMDRV_SOEM_NO_OBJECT=1. The test controls
/// are in sim_controls.cpp.
extern "C" __attribute__((visibility("default"))) IEtherCatDriver* GetSoemJxce17() {
    return subst::MakeDriver<SoemSubstitute>("ORMDRV_SOEM");
}
