#pragma once
#include <cstdint>

// The platform's system cursor over the application's windows: a cursor
// made from a picture (the custom cursors of palette widgets) or the plain
// arrow. Current() never answers null: until a platform service is
// installed it is a built-in headless one that records what was asked. The
// installed service must outlive its use; Install(nullptr) goes back to the
// built-in one. Main thread only.
class CCursorService
{
public:
    virtual ~CCursorService();

    // Makes the picture (width × height pixels, 0xAARRGGBB with straight
    // colour, rows top first) the system cursor, the hot spot at the given
    // pixel. 0; 6 for an empty picture or a hot spot outside it (the
    // cursor then stays as it was).
    [[nodiscard]] virtual long SetImageCursor(const uint32_t* pixels, int32_t width, int32_t height,
                                              int32_t hotX, int32_t hotY) = 0;
    // The plain arrow.
    virtual void SetArrowCursor() = 0;
    // While set, a press held in a window that hides goes on over the main
    // window, which takes the pointer over (a drag that carries something
    // out of a pane stepping aside); otherwise it ends with the window.
    virtual void SetPressOutlivesWindow(bool) {}

    static CCursorService* Current();
    // Answers the service that was installed before.
    static CCursorService* Install(CCursorService* service);
};
