/*
 * Keeps the installed phone transport and a queue of messages that other threads may post. A
 * posted message waits until deliver() looks up its object by name through the engine and hands
 * the method and argument to each MessageReceiver component there. Functions that touch the queue
 * take the same mutex, while the transport pointer is only stored, never deleted here.
 */
#include "Phone.h"

#include <deque>
#include <mutex>

#include "Engine.h"
#include "Log.h"
#include "Messages.h"

namespace brunthe {

namespace {
PhoneTransport* gTransport = nullptr;

struct Message {
    std::string object, method, argument;
};
// A real phone side answers from its own thread, so the queue takes a lock.
std::mutex gMutex;
std::deque<Message> gQueue;
}  // namespace

PhoneTransport* Phone::transport() { return gTransport; }
void Phone::setTransport(PhoneTransport* transport) { gTransport = transport; }

void EngineMessages::post(std::string objectName, std::string method, std::string argument) {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.push_back({std::move(objectName), std::move(method), std::move(argument)});
}

void EngineMessages::deliver() {
    std::deque<Message> now;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // Swapping the queue out releases the lock before receivers run, so one that posts again
        // does not deadlock; its message waits for the next deliver().
        now.swap(gQueue);
    }
    Engine* engine = Engine::get();
    for (auto& m : now) {
        GameObject* target = engine ? engine->find(m.object) : nullptr;
        bool taken = false;
        if (target) {
            Ref<GameObject> alive(target);
            // Copy the list: a receiver may add or remove components.
            std::vector<Ref<Component>> receivers;
            for (auto& c : target->components())
                if (dynamic_cast<MessageReceiver*>(c.get())) receivers.emplace_back(c.get());
            // A receiver destroyed by an earlier one reads as none here and is skipped.
            for (auto& r : receivers)
                if (Component* c = r.get()) {
                    dynamic_cast<MessageReceiver*>(c)->receiveMessage(m.method, m.argument);
                    taken = true;
                }
        }
        if (!taken) Log::warning("message " + m.method + " for '" + m.object + "' has no receiver");
    }
}

void EngineMessages::clear() {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.clear();
}

std::shared_ptr<const void> EngineMessages::save() {
    std::lock_guard<std::mutex> lock(gMutex);
    return std::make_shared<std::deque<Message>>(gQueue);
}

// Casts back to the deque type that save() erased, so pass only its result, or null to empty the
// queue.
void EngineMessages::restore(const std::shared_ptr<const void>& saved) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (saved) gQueue = *static_cast<const std::deque<Message>*>(saved.get());
    else gQueue.clear();
}

size_t EngineMessages::pending() {
    std::lock_guard<std::mutex> lock(gMutex);
    return gQueue.size();
}

}  // namespace brunthe
