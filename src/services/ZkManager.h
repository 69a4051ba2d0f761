#pragma once
// Placed in the first scene: brings the device service up and stays for the run.
#include "Object.h"

namespace brunthe::Zk {

class ZkManager : public Component {
    BRUNTHE_COMPONENT(ZkManager)
public:
    static inline Ref<ZkManager> instance;
    void awake() override;
};

// Forgets every service instance, the quitting flags and the phone bridge: a
// new run in the same process (the records are Records::resetAll's).
void resetServicesForNewRun();

}  // namespace brunthe::Zk
