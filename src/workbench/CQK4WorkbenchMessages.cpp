// What the bar hears: every change of tool, colour, layer, zoom, tracing,
// swatches and toolbox, and its own controls' notifications.
#include <cmath>

#include "CBackdrop.h"
#include "CColourHi.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK3SwatchManager.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "MessageIds.h"
#include "ToolboxSupport.h"

namespace
{

// Tracing image changed, stencil and reference changed: messages with no
// name in the shared list.
constexpr uint32_t kTracingImageChanged = 0xFF000028;

// The message id alone settles what type the value points to, since nothing checks it here. A
// value of 0 becomes a null pointer, which the cases in ProcessData test for before they read
// through it.
template <class T> T* Payload(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}

// A layer index carried as the value; anything outside the 32-bit range
// stands for the active layer.
long LayerIndex(int64_t value)
{
    // The -1 is what UpdateActiveLayerObject and UpdateLayerThumb take as a request to look up the
    // active layer, so 4294967296 ends there while 7 passes through unchanged.
    return value < INT32_MIN || value > INT32_MAX ? -1 : long(value);
}

uint32_t Channel(float v)
{
    // Clamping comes before scaling, so 1.2 gives 255 and -0.3 gives 0; 0.5 becomes 127.5 and
    // rounds to 128. fmax returns its other argument for a NaN, which therefore ends as 0.
    return uint32_t(std::lround(std::fmin(std::fmax(double(v), 0.0), 1.0) * 255.0));
}
} // namespace

// Where an update method's result is cast to void, a control missing from the bar does not turn a
// notice into an error. Passing -1, -1.0f or null to such a method makes it fetch the current
// value itself.
long CQK4Workbench::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Entries that DeleteEntry parked during an earlier message are freed here, before any case
    // can touch the trays. The call does nothing while a control handler further up the stack or a
    // modal widget is active.
    ReapParked();
    const bool visible = Visible() != 0;
    switch (id)
    {
    case msgControlPressed:
    case msgControlClicked:
    case msgControlRightClicked:
    {
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        // A handler may remove the very entry whose control called it, and may set off messages
        // that come back into this method. The raised count keeps ReapParked from freeing parked
        // entries until the outermost handler has returned, so each increment needs its decrement.
        ++m_nNotifyDepth;
        const long r = id == msgControlPressed   ? HandleButtonDown(control, value)
                       : id == msgControlClicked ? HandleButtonClick(control, value)
                                                 : HandleButtonRClick(control, value);
        --m_nNotifyDepth;
        return r;
    }
    case msgCreateProject:
        if (visible)
        {
            // The active layer's entry is found before the thumbnail is drawn, because
            // UpdateLayerThumb also redraws that entry. Its fourth argument of 1 refits the
            // previews to the project's proportions, and a null info makes it ask for one.
            auto* info = Payload<CProjectInfo>(value);
            (void)UpdateZoomLevel(-1.0f, nullptr, 1);
            (void)UpdateActiveLayerObject(-1);
            (void)UpdateLayerThumb(-1, nullptr, 1, 1, info);
        }
        return 0;
    case msgToolSize:
        if (flag && visible && value)
            (void)UpdateToolSize(*Payload<const float>(value), nullptr, 1);
        return 0;
    case kTracingImageChanged:
    case msgClearTracingImage:
        (void)UpdateTraceIndicator(nullptr, nullptr, 1);
        return 0;
    case msgTracingAutoTrace:
        if (flag && value)
            (void)UpdateTraceIndicator(Payload<const int32_t>(value), nullptr, 1);
        return 0;
    case msgSelectTool:
    case msgToolSettingsChanged:
    case msgToolSettingsModified:
        if (visible)
        {
            (void)UpdateSelectedTool(-1, nullptr, 1);
            (void)UpdateToolSize(-1.0f, nullptr, 1);
        }
        return 0;
    case msgCanvasRefresh:
        if (visible && value)
        {
            (void)UpdateActiveLayerObject(-1);
            (void)UpdateLayerThumb(-1, nullptr, 1, 0, nullptr);
        }
        return 0;
    case msgActiveLayerChanged:
        if (visible)
        {
            (void)UpdateActiveLayerObject(LayerIndex(value));
            (void)UpdateLayerThumb(LayerIndex(value), nullptr, 1, 0, nullptr);
        }
        return 0;
    case msgLayerChanged:
    case msgLayerContentsChanged:
    case msgClearLayerCommand:
    case msgUndoAreaRestored:
        if (visible)
            (void)UpdateLayerThumb(LayerIndex(value), nullptr, 1, 0, nullptr);
        return 0;
    case msgAppWindowResized:
        // DoTrayLayout measures the tray's width and height, so it has to follow the layout of the
        // bar.
        if (visible)
        {
            (void)DoBarLayout(DockedEdge(), 0);
            (void)DoTrayLayout(0, 1);
        }
        return 0;
    case msgPromptAccepted:
        return TakePromptAnswer(data, value);
    case msgSetViewScale:
        if (flag && visible && value)
            (void)UpdateZoomLevel(*Payload<const float>(value), nullptr, 1);
        return 0;
    case msgResizeDocument:
        if (visible)
            (void)UpdateZoomLevel(-1.0f, nullptr, 1);
        return 0;
    case msgPopupMenuChoice:
        return HandlePopupSelection(long(reinterpret_cast<intptr_t>(data)), long(value));
    case msgSwatchesRemoved:
        // The payload's first number is a swatch uid, and -1 there empties the whole swatch tray.
        // A null payload removes nothing.
        if (const auto* record = Payload<const int32_t>(value))
            (void)RemoveSwatchFromTray(record[0] == -1 ? -1 : long(record[0]), 1, 1);
        return 0;
    case msgSwatchAdded:
        // On the bar this is a swatch renamed: its entry takes the name.
        if (CQK2Control* entry = SwatchByUID(long(value)))
            if (auto* swatches = dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current()))
                (void)UpdateSwatchContents(swatches->SwatchByUID(long(value)), entry);
        return 0;
    case msgColourChanged:
        if (visible && value)
        {
            const CColourHi::CColourPoint& c = Payload<const CColourHi>(value)->m_colMain;
            const CPixel colour(255, Channel(c.m_rRed), Channel(c.m_rGreen), Channel(c.m_rBlue));
            (void)UpdateColour(&colour, nullptr, 1);
        }
        return 0;
    case msgToolboxObjectAdded:
        if (auto* object = Payload<CQK4ToolboxObject>(value))
            if (CQK2Control* entry = GetObjectByUID(object->m_nUID))
                entry->SetTipString(object->ObjectName());
        return 0;
    case msgToolboxObjectRemoved:
        return RemoveFromWorkbenchByID(uint32_t(value), 1, 1);
    case msgToolboxObjectRenamed:
        // This message carries the uid itself, not a pointer as msgToolboxObjectAdded does, so the
        // object with the new name has to be looked up in the toolbox.
        if (CQK2Control* entry = GetObjectByUID(uint32_t(value)))
            if (CQK4Toolbox* box = Toolbox())
                if (CQK4ToolboxObject* object = box->GetUserObjectWithID(uint32_t(value)))
                    entry->SetTipString(object->ObjectName());
        return 0;
    case msgToolboxContentChanged:
        return DoTrayLayout(0, 1);
    case msgToolboxCleared:
        return ClearToolTray();
    case msgToolboxObjectPinned:
        if (visible)
        {
            // With an object only that entry is added; a null pointer means the whole tray is to
            // be matched to the pinboard again.
            if (auto* object = Payload<CQK4ToolboxObject>(value))
                (void)AddToWorkbench(object, 1, 1);
            else
                (void)UpdatePinboardContents(1);
        }
        return 0;
    case msgToolboxObjectUnpinned:
        if (visible)
        {
            if (auto* object = Payload<CQK4ToolboxObject>(value))
                (void)RemoveFromWorkbenchByID(object->m_nUID, 1, 1);
            else
                (void)ClearToolTray();
        }
        return 0;
    case msgToolboxSwatchPinned:
        if (visible)
            (void)AddSwatchToTray(long(value), 1, 1, nullptr);
        return 0;
    case msgToolboxSwatchUnpinned:
        if (visible)
            (void)RemoveSwatchFromTray(long(value), 1, 1);
        return 0;
    case msgToolboxLayerRedraw:
        if (auto* object = Payload<CQK4ToolboxObject>(value))
            if (CQK2Control* entry = GetObjectByUID(object->m_nUID))
                RenderPreview(entry, object);
        return 0;
    default:
        return 0;
    }
}
