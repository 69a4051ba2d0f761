#pragma once
// Engine messages: calls into the game that arrive from outside the game loop
// (the phone side's replies), addressed to a scene object by name and a method
// name with one text argument. post() may be called from any thread; the engine
// delivers the queue on the game-loop thread at one point of the frame (see
// Engine.h), in arrival order, to every component of the first active object of
// that name that takes messages.
#include <memory>
#include <string>

namespace brunthe {

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual void receiveMessage(const std::string& method, const std::string& argument) = 0;
};

class EngineMessages {
public:
    static void post(std::string objectName, std::string method, std::string argument);
    // The engine's delivery; messages posted meanwhile wait for the next frame.
    static void deliver();
    static void clear();
    static size_t pending();
    // The messages waiting, taken and put back as they were (a match replayed
    // inside the run posts its own).
    static std::shared_ptr<const void> save();
    static void restore(const std::shared_ptr<const void>& saved);
};

}  // namespace brunthe
