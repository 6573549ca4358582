#pragma once

#include <memory>
#include <string>

#include "field_bus_link.h"
#include "ormcs/actuator_setting.h"
#include "ormcs/board_records.h"
#include "ormcs/fieldbus_driver.h"
#include "platform/dynamic_library.h"

/// The two field-bus back-ends: the outside EtherCAT and Motionnet driver libraries, loaded at
/// run time, and what the link passes to their interface objects. Without a driver that
/// transport is unavailable: loading reports 0, queries report 0 and an open fails.
namespace engine {

/// Result of loading a driver.
enum class DriverLoad {
    kLoaded,    ///< module loaded and object obtained
    kNoModule,  ///< file missing or not a loadable library
    kNoEntry,   ///< module lacks the entry point (it is unloaded again)
    kNoObject,  ///< entry returned no object (the module stays loaded)
};

/// Directory the drivers are loaded from: the folder of the engine library itself.
std::string DriverDirectory();

/// Owner of one driver module and its interface object: what both back-ends do alike. Without a
/// driver every call does nothing and every query reports 0. `Driver` is IEtherCatDriver or
/// IMotionnetDriver; both have these operations, in different slots.
template <typename Driver>
class DriverBackend : public FieldBusLink {
  public:
    ~DriverBackend() override { Free(); }
    DriverBackend(const DriverBackend&) = delete;
    DriverBackend& operator=(const DriverBackend&) = delete;

    /// Releases what is held, then loads `path` and obtains the object from its entry point.
    DriverLoad LoadFrom(const std::string& path);
    /// Releases the object (slot 1), unloads the module.
    void Free();
    bool Loaded() const { return driver_ != nullptr; }

    bool IsOpen() const override { return driver_ != nullptr && driver_->IsOpen() != 0; }
    void Close() override;
    int ReceivePoll() override;
    int SlaveCount();
    int EmergencyStopState();

  protected:
    explicit DriverBackend(const char* entryName) : entryName_(entryName) {}

    Driver* driver_ = nullptr;

  private:
    const char* entryName_;
    std::unique_ptr<platform::DynamicLibrary> module_;
};

extern template class DriverBackend<IEtherCatDriver>;
extern template class DriverBackend<IMotionnetDriver>;

/// The EtherCAT back-end. Called from the run thread (open, move, poll, state) and the
/// user-interface thread (adapter list); not locked.
class EtherCatBackend final : public DriverBackend<IEtherCatDriver> {
  public:
    EtherCatBackend() : DriverBackend(kEtherCatDriverEntry) {}

    /// Builds the options record from the communication settings and opens the bus.
    bool Open(const ComSetting& setting) override;
    void Stop();
    /// Sends one target; the record keeps the low 16 bits of speed, accel and decel.
    void MoveAxis(int axis, const ActuatorMove& move, int position) override;
    /// Writes the state of each slave the driver reports into `table` (ints 1, 3 and 4).
    void FillSlaveTable(SlaveTable& table) override;

    /// Next adapter of the driver's list as UTF-16 text, cut to the buffers. False at the end
    /// of the list, without a driver, or with a null buffer or a size below 1.
    bool NextAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                     int descriptionChars);
    void FreeAdapterList();

    int ServoOnState();
    int AlarmState();
    int AlarmNumber();
    int AlarmSlaveNumber();

    /// The options record Open() passes, exposed for tests.
    static EtherCatOpenOptions BuildOptions(const ComSetting& setting);
};

/// The Motionnet back-end.
class MotionnetBackend final : public DriverBackend<IMotionnetDriver> {
  public:
    MotionnetBackend() : DriverBackend(kMotionnetDriverEntry) {}

    bool Open(const ComSetting& setting) override;
    /// Sends one target; the axis number goes as a 16-bit value.
    void MoveAxis(int axis, const ActuatorMove& move, int position) override;
    /// Writes {state, c != 0, b != 0, d != 0} into ints 1-4 of each slave the driver reports.
    void FillSlaveTable(SlaveTable& table) override;

    int ServoOnSlaveCount();
};

/// The library's back-ends.
EtherCatBackend& TheEtherCat();
MotionnetBackend& TheMotionnet();

}  // namespace engine
