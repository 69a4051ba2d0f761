#pragma once
// The phone-side call dispatch: every call goes by method name to the service
// library's static class `AndroidBridge` when the library has it, otherwise to
// the method of the same name on the current activity (Phone.h). Each call sent
// is a "phone" event {"method", "args": [...], "result"} (result only for calls
// that have one).
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Phone.h"

namespace brunthe::Zk {

// A lazily created singleton; the first creation is guarded by a lock, so
// concurrent first uses create one instance.
template <class T>
class Singleton {
public:
    static T& Instance() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!instance_) {
            instance_.reset(new T());
            instance_->OnsingletonInit();
        }
        return *instance_;
    }
    // Drops the instance, so the next use creates and initialises a new one
    // (a new run in the same process: tests).
    static void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        instance_.reset();
    }
    virtual ~Singleton() = default;

protected:
    Singleton() = default;
    virtual void OnsingletonInit() {}

private:
    static inline std::unique_ptr<T> instance_;
    static inline std::mutex mutex_;
};

class AndroidBridge : public Singleton<AndroidBridge> {
public:
    // Where the service library keeps its static bridge class.
    static constexpr const char* kClassPath = "zk/services/AndroidBridge";

    PhoneTransport* curActivity = nullptr;
    bool androidBridgeClass = false;  // the static class was found

    void Call(const std::string& method, const std::vector<PhoneValue>& args = {});
    bool CallBool(const std::string& method, const std::vector<PhoneValue>& args = {});
    std::string CallString(const std::string& method, const std::vector<PhoneValue>& args = {});

protected:
    friend class Singleton<AndroidBridge>;
    AndroidBridge() = default;
    void OnsingletonInit() override;

private:
    PhoneValue dispatch(const std::string& method, const std::vector<PhoneValue>& args, bool hasResult);
};

}  // namespace brunthe::Zk
