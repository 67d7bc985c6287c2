#pragma once
#include <cstdint>

// What the X server says of the Escape key, for code that runs without
// the event loop turning (a script stuck in a loop): the server's key map
// asked at most every 10 ms, so a tight loop does not make a round trip
// per question.
class CX11KeyState
{
public:
    // 1 while Escape is down, 0 while it is up, -1 when no X server can be
    // asked (another platform plugin, or none).
    static int EscapeDown();

private:
    static constexpr int64_t kCacheMilliSeconds = 10;
};
