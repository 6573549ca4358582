// Entry points of the keyboard hook and the monitor dialog, and the place where the services
// beside the motion path are plugged into the engine object.
#include "board_search.h"
#include "engine.h"
#include "fieldbus.h"
#include "internal_output.h"
#include "keyboard_hook.h"
#include "management_monitor.h"
#include "ormcs/ormcs.h"
#include "tcp_setting_client.h"

namespace {

int PollTcpSettingReceiver() {
    return engine::TheTcpSettingClient().Poll();
}

// Runs when the library is loaded. The services are built before the engine object so that
// they outlive it: unloading destroys the engine first, which closes its links (the field
// buses among them) while those objects still exist, then the services close their sockets,
// stop the search thread and the hook, and release the drivers.
struct ServiceWiring {
    ServiceWiring() {
        engine::EtherCatBackend& etherCat = engine::TheEtherCat();
        engine::MotionnetBackend& motionnet = engine::TheMotionnet();
        engine::ManagementMonitor& monitor = engine::TheManagementMonitor();
        engine::TheTcpSettingClient();
        engine::TheBoardSearch();
        engine::TheInternalOutput();
        engine::TheKeyboardHook();
        engine::Engine& e = engine::TheEngine();
        e.link.SetFieldBuses(&etherCat, &motionnet);
        e.link.SetAuxiliaryPoll(&PollTcpSettingReceiver);
        e.cueing.SetMonitor(&monitor);
    }
};

const ServiceWiring wiring;

}  // namespace

extern "C" {

int ormcsShowManagementDlg(OrmcsWindow parent) {
    return engine::TheManagementMonitor().Show(parent);
}

int ormcsStartHook(OrmcsWindow target) {
    return engine::TheKeyboardHook().Start(target);
}

int ormcsEndHook(void) {
    return engine::TheKeyboardHook().End();
}

}  // extern "C"
