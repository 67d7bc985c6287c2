#pragma once
#include <cstdint>

#include "CGradientManager.h"
#include "gCBaseObject.h"

class CCoWidget;
class CQK4GradientPane;
class CWidget;

// One handle of the gradient editor: a colour or alpha point of the working
// gradient shown as a small widget in its strip under the preview, or the
// centre handle of such a point, which shows and moves the point's midpoint
// (where between the previous point of the same list and this one the blend
// is half done). It keeps the widget's colour, selected look and place in
// step with the gradient and runs the widget's drag.
//
// The editor owns these objects in its four lists; the widgets belong to the
// strips, and an object never deletes its widget. Interface thread only.
class CQK4GradientPoint : public gCBaseObject
{
public:
    using CQKGradientPointBase = CGradientManager::CQKGradientPointBase;

    // The point and centre-handle widgets and their colour swatches.
    static constexpr int32_t kPointWidget = 150264;
    static constexpr int32_t kPointSwatch = 150269;
    static constexpr int32_t kHandleWidget = 150290;
    static constexpr int32_t kHandleSwatch = 150295;
    // The sliders a drag keeps in step.
    static constexpr int32_t kColourLocationSlider = 150276;
    static constexpr int32_t kAlphaLocationSlider = 150275;
    static constexpr int32_t kMidpointSlider = 150281;

    enum EKind : int32_t
    {
        kUnset = -1,
        kColourPoint = 0,
        kAlphaPoint = 1,
        kCentreHandle = 2,
    };
    // The images of the root's list: selected, a colour point, an alpha
    // point or a centre handle.
    static constexpr long kSelectedImage = 0;
    static constexpr long kColourImage = 1;
    static constexpr long kAlphaImage = 2;

    CQK4GradientPoint(CQK4GradientPane* pane, CWidget* root);
    ~CQK4GradientPoint();
    CQK4GradientPoint(const CQK4GradientPoint&) = delete;
    CQK4GradientPoint& operator=(const CQK4GradientPoint&) = delete;

    // Binds the object to a gradient point (or, as a centre handle, to the
    // midpoint of that point): 6 without record, pane or root.
    long SetupPoint(const CQKGradientPointBase* record, long redraw, long centreHandle);
    // The swatch shows the point's colour (an alpha point its opacity as a
    // grey); nothing for a centre handle.
    long UpdateColour(long redraw, const CQKGradientPointBase* record = nullptr);
    long UpdateSelectionState(long selected, long redraw, long hide);
    // Places a point's widget at its position along the strip, and the
    // centre handles on either side of it.
    long UpdateLocation(long redraw, const CQKGradientPointBase* record = nullptr);
    // Places a centre handle between its point and the one before.
    long ParentPointMoved(long redraw);
    // The editor point of the next gradient point of the same list; null
    // for the last and for a centre handle.
    CQK4GradientPoint* GetNextPoint();
    long IsSelected() const;
    // The kind; a centre handle answers its point's (-1 without one).
    int32_t ArrayType() const;
    // The index of the point's record (of the handle's point's) in its
    // gradient list, -1 when gone.
    long ListIndex() const;

    // The press callbacks of the root widgets: modal drags that run the
    // application's heartbeat until the button goes up. Both answer 0.
    static long RootButton(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long CentreRootButton(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    int32_t Kind() const { return m_nKind; }
    CWidget* RootWidget() const { return m_pRoot; }
    CCoWidget* Swatch() const { return m_pSwatch; }
    // The gradient point's id, -1 for a centre handle.
    int64_t UniqueID() const { return m_nUniqueID; }
    CQK4GradientPoint* Partner() const { return m_pPartner; }
    void SetPartner(CQK4GradientPoint* partner) { m_pPartner = partner; }

    // --- The rules, apart from the widgets ---
    // A point's left edge in a strip of width W for a widget of width w.
    static long PointLeft(long stripWidth, long widgetWidth, float position);
    // A centre handle's left edge between the previous widget's right edge
    // and its point widget's left edge.
    static long HandleLeft(long previousRight, long pointLeft, long handleWidth, float midpoint);
    // The drag's position along a strip for a pointer x: 0 .. 1.
    static float DragPosition(long x, long stripWidth);

private:
    // The record of the point shown (of the handle's point for a handle).
    CQKGradientPointBase* Record() const;
    // The editor point of the gradient point just before this one.
    CQK4GradientPoint* PreviousPoint() const;
    CWidget* Strip() const;
    long DragPoint();
    long DragMidpoint(const gCPoint& press);
    // Tells the slider of the id the value, as it shows its own.
    void ShowInSlider(long id, float value);

    int32_t m_nKind = kUnset;
    CQK4GradientPane* m_pPane = nullptr;
    CWidget* m_pRoot = nullptr;
    CCoWidget* m_pSwatch = nullptr;
    int64_t m_nUniqueID = -1;
    CQK4GradientPoint* m_pPartner = nullptr;
};
