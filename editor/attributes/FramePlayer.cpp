/*
 * Turns frame-time attribute text into a clamped delay in milliseconds and computes each player
 * tick: Forward and Backward wrap around, while ping-pong modes reverse at either end.
 */
#include "editor/attributes/FramePlayer.h"

#include <algorithm>
#include <cmath>

namespace editor {

int ClampFrameTime(double ms)
{
    // NaN or infinity would not clamp sensibly, so it falls back to the minimum.
    if (!std::isfinite(ms))
        return kMinFrameTimeMs;
    return static_cast<int>(std::clamp(std::round(ms), double(kMinFrameTimeMs), double(kMaxFrameTimeMs)));
}

int FrameTimeFromAttribute(const QString& value)
{
    bool ok = false;
    // Only the first value of a multi-valued attribute counts: "40\80" gives 40.
    const double ms = value.section(u'\\', 0, 0).trimmed().toDouble(&ok);
    return ok ? ClampFrameTime(ms) : kMinFrameTimeMs;
}

FrameStep NextFrame(int frame, PlayMode mode, int count)
{
    // A count of 0 or 1 makes last 0, so every mode stays on frame 0.
    const int last = std::max(0, count - 1);
    frame = std::clamp(frame, 0, last);
    switch (mode) {
    case PlayMode::Stopped:
        return {frame, mode};
    case PlayMode::Forward:
        return {frame >= last ? 0 : frame + 1, mode};
    case PlayMode::Backward:
        return {frame <= 0 ? last : frame - 1, mode};
    case PlayMode::PingPongForward:
        // At the last frame it holds for one tick while the direction flips.
        return frame >= last ? FrameStep{frame, PlayMode::PingPongBackward} : FrameStep{frame + 1, mode};
    case PlayMode::PingPongBackward:
        return frame <= 0 ? FrameStep{frame, PlayMode::PingPongForward} : FrameStep{frame - 1, mode};
    }
    return {frame, PlayMode::Stopped};
}

} // namespace editor
