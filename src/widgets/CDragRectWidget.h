#pragma once
#include <cstdint>

#include "CCoWidget.h"

// A colour widget that, when it moves or resizes, repaints only what
// changed: the parts of its old rectangle and of its new one that the other
// does not cover. Dragged selection and resize outlines use it. It is built
// like a colour widget (no resource loader of its own).
class CDragRectWidget : public CCoWidget
{
public:
    // 'drwg'.
    static constexpr uint32_t kTypeID = 0x64727767;

    CDragRectWidget() = default;
    ~CDragRectWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    // rect, in the parent's coordinates, is an area the widget covered: the
    // strips of it and of the current rectangle outside their overlap are
    // invalidated (the whole of both when they do not meet); redraw runs
    // the parent's redraw pass.
    long PassChangeCoverageToParent(const gCRect& rect, long redraw) override;
};
