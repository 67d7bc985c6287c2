#pragma once
#include <cstdint>

#include "CImWidget.h"

// An OpenGL view inside a widget. In OpenGL mode a borderless surface of
// the GL surface service, carrying an accelerated context, sits over the
// widget's area and follows it at every redraw; leaving the mode can copy
// what the window shows at the widget's place into its picture, so the last
// frame stays. Out of the mode it is an opaque image widget drawing its
// picture. Without an accelerated renderer the mode is refused (reported,
// 5) and the widget stays an image widget.
class CGLWidget : public CImWidget
{
public:
    // 'glwg'.
    static constexpr uint32_t kTypeID = 0x676C7767;

    CGLWidget();
    // Leaves the mode and lets the surface go.
    ~CGLWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // The format is not used: the widget asks for its own attributes.
    // 24 when no surface can be made; 5 (reported) without an accelerated
    // context, the surface then kept for the next attempt.
    virtual long BeginOpenGLMode(void* format);
    // With capture, the window's content at the widget's place goes into
    // the picture first; when that copy fails its code is answered and the
    // mode stays on.
    virtual long EndOpenGLMode(long capture);
    virtual long SwapBuffers();
    virtual long InOpenGLMode() const { return m_fGLMode; }
    virtual long ShowGLWindow(long show);
    // Puts the surface over the widget when the widget moved in its window.
    virtual long SetGLPosition();
    // Copies the backdrop's image under the widget into its picture.
    virtual long BlitIntoImWidget();
    virtual long BuildGLonDrawable(void** context);
    virtual long DestroyGLFromWindow(void** context);
    // 1 when an accelerated renderer exists.
    virtual long CheckRenderer(void* device);

    long RenderArea(const gCRect& rect, CImage* image, uint32_t opacity) override;

    const gCRect& GLBackdropRect() const { return m_rcGLBackdrop; }
    const char* SurfaceSize() const { return m_szSurfaceSize; }

protected:
    int32_t m_fGLMode = 0;
    gCRect m_rcGLBackdrop = gCRect(-1, -1, -1, -1);
    void* m_hGLWindow = nullptr;
    // RGBA, double buffer, accelerated, depth size 16, end of list.
    int32_t m_anPixelFormat[6] = {4, 5, 73, 12, 16, 0};
    const int32_t* m_pPixelFormat = nullptr;
    void* m_pContext = nullptr;
    char m_szSurfaceSize[32] = {};
};
