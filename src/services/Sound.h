#pragma once
namespace brunthe::Zk {

// The global audio-pause state saved when a video with a callback opens, put
// back when its result arrives.
struct Sound {
    static inline bool audioListennerPause = false;
};

}  // namespace brunthe::Zk
