#include "fieldbus.h"

#include <cstring>
#include <string_view>

#include "platform/text.h"

namespace engine {
namespace {

// UTF-16 to 8-bit text cut to `size` - 1 bytes without splitting a character.
void ToNarrow(std::u16string_view text, char* out, std::size_t size) {
    const std::string utf8 = platform::Utf16ToUtf8(text);
    std::size_t n = utf8.size() < size - 1 ? utf8.size() : size - 1;
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) {
        --n;  // do not end inside a multi-byte sequence
    }
    std::memcpy(out, utf8.data(), n);
    std::memset(out + n, 0, size - n);
}

// 8-bit driver text (bounded by its buffer even if unterminated) to a caller's UTF-16 buffer.
void ToWide(const char* text, std::size_t bufferBytes, char16_t* out, int outChars) {
    const std::size_t len = strnlen(text, bufferBytes);
    const std::u16string wide = platform::Utf8ToUtf16(std::string_view(text, len));
    std::size_t n = wide.size() < static_cast<std::size_t>(outChars - 1)
                        ? wide.size()
                        : static_cast<std::size_t>(outChars - 1);
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) {
        --n;
    }
    std::memcpy(out, wide.data(), n * sizeof(char16_t));
    out[n] = 0;
}

}  // namespace

std::string DriverDirectory() {
    return platform::ModuleDirectory(reinterpret_cast<const void*>(&DriverDirectory));
}

// ---- Both back-ends ----

template <typename Driver>
DriverLoad DriverBackend<Driver>::LoadFrom(const std::string& path) {
    Free();
    auto lib = platform::DynamicLibrary::Open(path);
    if (!lib) {
        return DriverLoad::kNoModule;
    }
    auto entry = lib->Function<Driver* (*)()>(entryName_);
    if (entry == nullptr) {
        return DriverLoad::kNoEntry;  // `lib` unloads on return
    }
    module_ = std::move(lib);
    driver_ = entry();
    return driver_ != nullptr ? DriverLoad::kLoaded : DriverLoad::kNoObject;
}

template <typename Driver>
void DriverBackend<Driver>::Free() {
    if (driver_ != nullptr) {
        driver_->Release();
        driver_ = nullptr;
    }
    module_.reset();
}

template <typename Driver>
void DriverBackend<Driver>::Close() {
    if (driver_ != nullptr)
        driver_->Close();
}

template <typename Driver>
int DriverBackend<Driver>::ReceivePoll() {
    return driver_ != nullptr ? driver_->ReceivePoll() : 0;
}

template <typename Driver>
int DriverBackend<Driver>::SlaveCount() {
    return driver_ != nullptr ? driver_->SlaveCount() : 0;
}

template <typename Driver>
int DriverBackend<Driver>::EmergencyStopState() {
    return driver_ != nullptr ? driver_->EmergencyStopState() : 0;
}

template class DriverBackend<IEtherCatDriver>;
template class DriverBackend<IMotionnetDriver>;

// ---- EtherCAT ----

EtherCatOpenOptions EtherCatBackend::BuildOptions(const ComSetting& setting) {
    EtherCatOpenOptions o{};
    o.safeMode = setting.ECAT_SAFE_MODE;
    ToNarrow(platform::FixedView(setting.ECAT_DEVICE_NAME), o.adapterName, sizeof o.adapterName);
    o.slaveCount = setting.ECAT_CHECK_SLAVE != 0 ? setting.ECAT_SLAVE_CNT : 0;
    o.autoSearch = setting.ECAT_AUTO_SEARCH == 1 ? 1 : 0;
    return o;
}

bool EtherCatBackend::Open(const ComSetting& setting) {
    if (driver_ == nullptr) {
        return false;
    }
    EtherCatOpenOptions o = BuildOptions(setting);
    return driver_->Open(o.adapterName, &o) != 0;
}

void EtherCatBackend::Stop() {
    if (driver_ != nullptr)
        driver_->Stop();
}

void EtherCatBackend::MoveAxis(int axis, const ActuatorMove& move, int position) {
    if (driver_ == nullptr)
        return;
    EtherCatMoveRecord m{};
    m.speed = static_cast<std::int16_t>(move.speed);
    m.position = position;
    m.accel = static_cast<std::int16_t>(move.accel);
    m.decel = static_cast<std::int16_t>(move.decel);
    driver_->MoveAxis(axis, &m);
}

void EtherCatBackend::FillSlaveTable(SlaveTable& table) {
    if (driver_ == nullptr)
        return;
    for (int i = 0; i < kSlaveTableEntries; ++i) {
        int state = 0;
        if (driver_->SlaveState(i, &state) == 1) {
            table.slave[i].state = state;
            table.slave[i].flagB = 0;
            table.slave[i].flagD = 0;
        }
    }
}

bool EtherCatBackend::NextAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                                  int descriptionChars) {
    if (driver_ == nullptr || name == nullptr || description == nullptr || nameChars < 1 ||
        descriptionChars < 1) {
        return false;
    }
    char n[kEtherCatAdapterTextBytes] = {};
    char d[kEtherCatAdapterTextBytes] = {};
    if (driver_->NextAdapter(first, n, sizeof n, d, sizeof d) == 0) {
        return false;
    }
    // The caller's sizes bound the copies: the driver's 260 bytes may hold more characters
    // than a smaller caller buffer.
    ToWide(n, sizeof n, name, nameChars);
    ToWide(d, sizeof d, description, descriptionChars);
    return true;
}

void EtherCatBackend::FreeAdapterList() {
    if (driver_ != nullptr)
        driver_->FreeAdapterList();
}

int EtherCatBackend::ServoOnState() {
    return driver_ != nullptr ? driver_->ServoOnState() : 0;
}
int EtherCatBackend::AlarmState() {
    return driver_ != nullptr ? driver_->AlarmState() : 0;
}
int EtherCatBackend::AlarmNumber() {
    return driver_ != nullptr ? driver_->AlarmNumber() : 0;
}
int EtherCatBackend::AlarmSlaveNumber() {
    return driver_ != nullptr ? driver_->AlarmSlaveNumber() : 0;
}

// ---- Motionnet ----

bool MotionnetBackend::Open(const ComSetting& setting) {
    if (driver_ == nullptr) {
        return false;
    }
    MotionnetOpenRecord r{};
    r.lineNo = static_cast<std::int16_t>(setting.MNET_LINE_NO);
    return driver_->Open(&r) != 0;
}

void MotionnetBackend::MoveAxis(int axis, const ActuatorMove& move, int position) {
    if (driver_ == nullptr)
        return;
    MotionnetMoveRecord m{};
    m.speed = move.speed;
    m.accel = move.accel;
    m.decel = move.decel;
    m.position = position;
    driver_->MoveAxis(static_cast<std::int16_t>(axis), &m);
}

void MotionnetBackend::FillSlaveTable(SlaveTable& table) {
    if (driver_ == nullptr)
        return;
    for (int i = 0; i < kSlaveTableEntries; ++i) {
        int out[4] = {};
        if (driver_->SlaveState(i, out) == 1) {
            table.slave[i].state = out[0];
            table.slave[i].flagC = out[2] != 0 ? 1 : 0;
            table.slave[i].flagB = out[1] != 0 ? 1 : 0;
            table.slave[i].flagD = out[3] != 0 ? 1 : 0;
        }
    }
}

int MotionnetBackend::ServoOnSlaveCount() {
    return driver_ != nullptr ? driver_->ServoOnSlaveCount() : 0;
}

EtherCatBackend& TheEtherCat() {
    static EtherCatBackend backend;
    return backend;
}

MotionnetBackend& TheMotionnet() {
    static MotionnetBackend backend;
    return backend;
}

}  // namespace engine
