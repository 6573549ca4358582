#include "core/run_end_summary.h"

namespace core {

std::string DescribeRunEnd(const RunEndSummary& s) {
    std::string text;
    if (!s.ran) {
        text = "no run was going (nothing to centre or close)";
    } else if (!s.linkOpen) {
        text = "no link was open (actuators not centred)";
    } else if (s.centred) {
        text = "actuators centred, link closed";
    } else if (s.centringFailed) {
        text = "centring the actuators failed, link closed";
    } else {
        text = "the board had not answered (actuators not centred), link closed";
    }
    if (s.addonFinalised)
        text += ", game addon released";
    text +=
        s.blockRemoved ? ", remote-setting block removed" : ", no remote-setting block to remove";
    return text;
}

}  // namespace core
