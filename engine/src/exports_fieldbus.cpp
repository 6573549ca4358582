// Entry points of the EtherCAT and Motionnet back-ends.
#include "fieldbus.h"
#include "ormcs/ormcs.h"

using engine::DriverLoad;
using engine::TheEtherCat;
using engine::TheMotionnet;

namespace {

std::string DriverPath(const char* file) {
    return engine::DriverDirectory() + "/" + file;
}

}  // namespace

extern "C" {

int ormcsLoadLibECat(void) {
    return TheEtherCat().LoadFrom(DriverPath(kEtherCatDriverFile)) == DriverLoad::kLoaded ? 1 : 0;
}

void ormcsFreeLibECat(void) {
    TheEtherCat().Free();
}

int ormcsIsLoadLibECat(void) {
    return TheEtherCat().Loaded() ? 1 : 0;
}

void ormcsStopECat(void) {
    TheEtherCat().Stop();
}

int ormcsGetSlaveCntECat(void) {
    return TheEtherCat().SlaveCount();
}

int ormcsGetAdapter(int first, char16_t* name, int nameChars, char16_t* description,
                    int descriptionChars) {
    return TheEtherCat().NextAdapter(first, name, nameChars, description, descriptionChars) ? 1 : 0;
}

void ormcsFreeAdapter(void) {
    TheEtherCat().FreeAdapterList();
}

int ormcsIsSETONECat(void) {
    return TheEtherCat().ServoOnState();
}

int ormcsIsEMGECat(void) {
    return TheEtherCat().EmergencyStopState();
}

int ormcsIsAlarmECat(void) {
    return TheEtherCat().AlarmState();
}

int ormcsGetAlarmNoECat(void) {
    return TheEtherCat().AlarmNumber();
}

int ormcsGetAlarmSlaveNoECat(void) {
    return TheEtherCat().AlarmSlaveNumber();
}

int ormcsLoadLibMNet(void) {
    return TheMotionnet().LoadFrom(DriverPath(kMotionnetDriverFile)) == DriverLoad::kLoaded ? 1 : 0;
}

void ormcsFreeLibMNet(void) {
    TheMotionnet().Free();
}

int ormcsIsLoadLibMNet(void) {
    return TheMotionnet().Loaded() ? 1 : 0;
}

int ormcsIsEMGMNet(void) {
    return TheMotionnet().EmergencyStopState();
}

int ormcsGetSlaveCntMNet(void) {
    return TheMotionnet().SlaveCount();
}

int ormcsGetSetonSlaveCntMNet(void) {
    return TheMotionnet().ServoOnSlaveCount();
}

}  // extern "C"
