#pragma once
// Stepping through the frames of a multi-frame image: play, backward loop
// and ping-pong, and the frame time the player may run at.

#include <QString>

namespace editor {

inline constexpr int kMinFrameTimeMs = 20;
inline constexpr int kMaxFrameTimeMs = 5000;

// A timer interval within the player's range; 0, negative or huge values
// would make the timer spin or stall.
int ClampFrameTime(double ms);
// Frame Time (0018,1063) in ms, "." as decimal separator; 20 when absent or
// not a number.
int FrameTimeFromAttribute(const QString& value);

enum class PlayMode { Stopped = 0, Forward = 1, Backward = -1, PingPongForward = 2, PingPongBackward = -2 };

struct FrameStep {
    int frame = 0;
    PlayMode mode = PlayMode::Stopped;
};

// One timer tick over `count` frames. Ping-pong turns at either end without
// moving on that tick, so the end frames show twice.
FrameStep NextFrame(int frame, PlayMode mode, int count);

} // namespace editor
