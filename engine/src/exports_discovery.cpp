// Entry points of the internal output, the board search and the TCP-setting exchange.
#include "board_search.h"
#include "internal_output.h"
#include "ormcs/ormcs.h"
#include "tcp_setting_client.h"

using engine::TheBoardSearch;
using engine::TheInternalOutput;
using engine::TheTcpSettingClient;

extern "C" {

int ormcsCreateInternal(void) {
    return TheInternalOutput().Create() ? 1 : 0;
}

int ormcsCloseInternal(void) {
    return TheInternalOutput().Close();
}

int ormcsSendInternal(int udpPort, const InternalOutRecord* record) {
    return TheInternalOutput().Send(udpPort, record) ? 1 : 0;
}

int ormcsStartSearchControlMiconUDP(OrmcsSearchCallback callback, void* user, int udpPort,
                                    int timeoutMs) {
    return TheBoardSearch().Start(callback, user, udpPort, timeoutMs) ? 1 : 0;
}

void ormcsStopSearchControlMiconUDP(void) {
    TheBoardSearch().Stop();
}

int ormcsCreateUDPClient(void) {
    return TheTcpSettingClient().Create() ? 1 : 0;
}

int ormcsDeleteUDPClient(void) {
    return TheTcpSettingClient().Delete();
}

int ormcsReqTCPSetting(int udpPort) {
    return TheTcpSettingClient().Request(udpPort) ? 1 : 0;
}

int ormcsGetResTCPSettingData(BoardSearchEntry** list, int* count) {
    return TheTcpSettingClient().GetList(list, count) ? 1 : 0;
}

void ormcsDelResTCPSettingData(void) {
    TheTcpSettingClient().ClearList();
}

}  // extern "C"
