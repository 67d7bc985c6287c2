#pragma once
#include "CCursorService.h"

// The system cursor of every window of the application: a QCursor made
// from the picture, or the arrow. While the framework hides the system
// cursor (a blank override cursor) the override wins; the window cursor
// shows again when it goes.
class CQtCursorService : public CCursorService
{
public:
    long SetImageCursor(const uint32_t* pixels, int32_t width, int32_t height, int32_t hotX,
                        int32_t hotY) override;
    void SetArrowCursor() override;
    void SetPressOutlivesWindow(bool outlives) override;
};
