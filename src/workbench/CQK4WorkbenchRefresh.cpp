// What the bar shows of the painting and the tool: the colour or the
// auto-trace mark, the tool's picture and size, the zoom and the active
// layer's thumbnail.
#include <algorithm>
#include <cmath>

#include "CImWidget.h"
#include "CImage.h"
#include "CPreviewUpdate.h"
#include "CProjectInfo.h"
#include "CQK2Control.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxObject.h"
#include "CQK4Workbench.h"
#include "WorkbenchBarSupport.h"
#include "CRoRectWidget.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "ToolboxSupport.h"

namespace
{
using workbenchbar::Vertical;

// Percent of a fraction, halves away from zero.
long Percent(float value)
{
    return long(std::lround(double(value) * 100.0));
}

// The rounded type is tried first because its SetClientColour takes one more argument. A widget of
// neither type, or a null one, is passed over.
void SetColourOf(CWidget* widget, CPixel colour, long redraw)
{
    if (auto* rounded = dynamic_cast<CRoRectWidget*>(widget))
        (void)rounded->SetClientColour(colour, 1, redraw);
    else if (auto* coloured = dynamic_cast<CCoWidget*>(widget))
        (void)coloured->SetClientColour(colour, redraw);
}

// The tool commands the bar has a picture for, in command order from Oil
// Brush; 0 for Rotate and Scale, which keep the picture shown.
constexpr uint32_t kFirstToolCommand = 0xB2DFA06E;
constexpr uint32_t kLastToolCommand = 0xB2DFA084;
// The index is the command minus kFirstToolCommand: 0xB2DFA080 gives 18, one of the two zero
// entries. A new command needs its entry at the matching place, and the assertion below catches
// only a wrong count, not a wrong order.
constexpr int32_t kToolIcons[] = {150500, 150505, 150502, 150503, 150506, 150514, 150510, 150507,
                                  150513, 150510, 150512, 150519, 150509, 150518, 150508, 150501,
                                  150504, 150516, 0,      0,      150515, 150517, 150520};
static_assert(sizeof kToolIcons / sizeof kToolIcons[0] == kLastToolCommand - kFirstToolCommand + 1);

// The painting fitted inside a box, its proportions kept.
gCPoint Fit(const CProjectInfo& info, long width, long height)
{
    if (info.m_nWidth <= 0 || info.m_nHeight <= 0 || width <= 0 || height <= 0)
        return gCPoint(0, 0);
    // The smaller ratio makes both sides fit: 1000 by 500 in a 50 by 50 box scales by 0.05 to 50
    // by 25. A very long painting such as 5000 by 20 would round to a height of 0, which the floor
    // of 1 prevents.
    const double scale = std::min(double(width) / info.m_nWidth, double(height) / info.m_nHeight);
    return gCPoint(int32_t(std::max(1L, std::lround(info.m_nWidth * scale))),
                   int32_t(std::max(1L, std::lround(info.m_nHeight * scale))));
}
} // namespace

void CQK4Workbench::ColourTip(CQK2Control* control, CPixel colour)
{
    gCString tip = m_csRedLabel;
    tip += workbenchbar::Decimal(long(colour.R()));
    tip += m_csGreenLabel;
    tip += workbenchbar::Decimal(long(colour.G()));
    tip += m_csBlueLabel;
    tip += workbenchbar::Decimal(long(colour.B()));
    control->SetTipString(tip);
}

// A null colour makes the method ask for the main colour, and a null control makes it use the
// bar's own colour control; 22 is the answer when there is none. ProcessData passes the colour,
// UpdateTraceIndicator the control.
long CQK4Workbench::UpdateColour(const CPixel* colour, CQK2Control* control, long redraw)
{
    CPixel shown(0xFF000000);
    if (colour)
        shown = *colour;
    else
        (void)GetBackboneData(msgMainColourPixel, this, toolbox::At(&shown));
    if (!control)
        control = GetFixedControl(kColourID);
    if (!control)
        return 22;
    // While the swatch says that the tracing image gives the colour, the
    // colour it would show stays hidden.
    if (control->Root()->GetUserData(3) == 1)
        return 0;
    // The alpha byte is forced to 255, so a half-transparent colour such as 0x80FF0000 is painted
    // as 0xFFFF0000.
    SetColourOf(control->Root(), CPixel(0xFF000000 | shown.Colour()), redraw);
    ColourTip(control, shown);
    return 0;
}

long CQK4Workbench::UpdateTraceIndicator(const int32_t* autoTrace, CQK2Control* control, long redraw)
{
    int32_t on = 0;
    if (autoTrace)
        on = *autoTrace;
    else
        (void)GetBackboneData(msgTracingAutoTrace, this, toolbox::At(&on));
    const bool own = !control;
    if (own)
        control = GetFixedControl(kColourID);
    if (!control)
        return 22;
    CWidget* indicator = control->Root()->FindByID(kTraceIndicatorID);
    if (!indicator)
        return own ? 22 : 0;
    void* tracingImage = nullptr;
    (void)GetBackboneData(msgTracingImage, this, toolbox::At(&tracingImage));
    CWidget* swatch = control->Root();
    // The mark needs both the setting and a tracing image. User word 3 set to 1 then stops
    // UpdateColour from painting over the grey. On the way back the word must be cleared before
    // UpdateColour is called, or that call would return early and leave the grey. The second
    // branch runs only while the mark is still visible, so repeated notices do not repaint the
    // colour.
    if (on && tracingImage)
    {
        (void)indicator->SetVisibility(1, 0);
        SetColourOf(swatch, CPixel(0xFF4B4B4B), 0);
        (void)swatch->SetUserData(3, 1);
        control->SetTipString(toolbox::TableText(kTraceTipText, 1));
    }
    else if (indicator->Visible())
    {
        (void)indicator->SetVisibility(0, 0);
        (void)swatch->SetUserData(3, 0);
        (void)UpdateColour(nullptr, control, 0);
    }
    if (redraw)
        (void)swatch->InvalidateTotal(1);
    return 0;
}

long CQK4Workbench::UpdateToolSize(float size, CQK2Control* control, long redraw)
{
    // Starts at 1, so a question that goes unanswered leaves the size on show. Without a size the
    // control is switched off and its text stays at the dashes.
    int32_t hasSize = 1;
    (void)GetBackboneData(msgToolHasSize, this, toolbox::At(&hasSize));
    if (size == -1.0f)
        (void)GetBackboneData(msgToolSize, this, toolbox::At(&size));
    if (!control)
        control = GetFixedControl(kSizeID);
    if (!control)
        return 22;
    gCString text(u"---");
    if (hasSize)
    {
        text = workbenchbar::Decimal(Percent(size));
        text += toolbox::TableText(kPercentText);
    }
    (void)control->SetActive(hasSize ? 1 : 0, 1, 0);
    if (control->Root()->ChildCount() > 0)
        if (auto* label = dynamic_cast<CTxWidget*>(control->Root()->Child(0)))
            (void)label->SetText(text, 0, redraw);
    return 0;
}

long CQK4Workbench::UpdateSelectedTool(long command, CQK2Control* control, long redraw)
{
    if (!control)
        control = GetFixedControl(kToolID);
    if (!control)
        return 22;
    auto* icon = dynamic_cast<CImWidget*>(control->Root()->FindByID(kIconID));
    if (!icon)
        return 0;
    // The value -1 means the current tool: its type is fetched and the UI manager turns it into a
    // command. With no manager, or no command for the type, the picture stays as it is.
    if (command == -1)
    {
        int32_t type = -1;
        (void)GetBackboneData(msgCurrentToolType, this, toolbox::At(&type));
        CQK3UIManagerFace* ui = toolbox::UI();
        command = ui ? ui->GetToolCommandFromToolID(type) : -1;
        if (command == -1)
            return 0;
    }
    // The commands lie above the range of a signed 32-bit number, so where long has 32 bits they
    // arrive negative; the unsigned copy makes the range test hold. That test must come before the
    // table is read, since || stops at the first true part.
    const uint32_t id = uint32_t(command);
    if (id < kFirstToolCommand || id > kLastToolCommand || !kToolIcons[id - kFirstToolCommand])
        return 6;
    CImage* image = CImage::CreateSharedFromRes(kToolIcons[id - kFirstToolCommand], nullptr, nullptr);
    if (!image)
        return 0;
    (void)icon->SetImage(image, 0, 0);
    (void)icon->InvalidateTotal(redraw);
    return 0;
}

long CQK4Workbench::UpdateZoomLevel(float zoom, CQK2Control* control, long redraw)
{
    if (zoom == -1.0f)
        (void)GetBackboneData(msgSetViewScale, this, toolbox::At(&zoom));
    if (!control)
        control = GetFixedControl(kZoomID);
    if (!control)
        return 22;
    if (auto* label = dynamic_cast<CTxWidget*>(control->Root()->FindByID(kZoomTextID)))
    {
        gCString text = workbenchbar::Decimal(Percent(zoom));
        text += toolbox::TableText(kPercentText);
        (void)label->SetText(text, 0, redraw);
    }
    return 0;
}

long CQK4Workbench::UpdateLayerThumb(long index, CQK2Control* control, long redraw, long resize,
                                     CProjectInfo* info)
{
    if (!control)
        control = m_pLayerThumbButton;
    if (!control)
        return 22;
    auto* image = dynamic_cast<CImWidget*>(control->Root()->FindByID(kIconID));
    if (!image)
        return 0;
    if (index == -1)
    {
        long active = -1; // the stack answers a long
        (void)GetBackboneData(msgSetActiveLayer, this, toolbox::At(&active));
        index = active;
    }
    if (resize)
    {
        if (!info)
            (void)GetBackboneData(msgGetProjectInfo, this, toolbox::At(&info));
        if (!info)
            return 0;
        // Six is taken off each side length as a margin, so a 56 by 46 button offers a 50 by 40
        // box. The layer previews in the tray are then refitted from the same project info.
        const gCPoint fitted = Fit(*info, control->Root()->Width() - 6, control->Root()->Height() - 6);
        (void)image->SetSize(fitted.x, fitted.y, 0);
        (void)UpdateLayerThumbSizes(info, 0);
    }
    // The request goes out as the address of this local record, which names the widget to fill and
    // the layer; it is valid only until the method returns.
    CPreviewUpdate update;
    update.m_pImWidget = image;
    update.m_nLayerIndex = int32_t(index);
    update.m_fWholeThumbnail = 1;
    (void)SetBackboneData(msgLayerPreview, this, toolbox::At(&update));
    if (m_pActiveLayerEntry)
        if (CQK4Toolbox* box = Toolbox())
            if (CQK4ToolboxObject* object = box->GetUserObjectWithID(m_pActiveLayerEntry->Root()->GetUserData(0)))
                RenderPreview(m_pActiveLayerEntry, object);
    (void)image->InvalidateTotal(redraw);
    return 0;
}

long CQK4Workbench::UpdateLayerThumbSizes(CProjectInfo* info, long redraw)
{
    if (!info)
        (void)GetBackboneData(msgGetProjectInfo, this, toolbox::At(&info));
    if (!info)
        return 0;
    const gCPoint fitted = Fit(*info, 50, 50);
    CQK4Toolbox* box = Toolbox();
    for (long k = 0; k < m_aToolTray.GetSize(); ++k)
    {
        CQK2Control* entry = m_aToolTray[k];
        // User word 2 holds the object type that GetToolTrayObject stored, so only entries of one
        // kind are refitted.
        if (!entry || entry->Root()->GetUserData(2) != 2)
            continue;
        CWidget* preview = entry->Root()->FindByID(kPreviewID);
        if (!preview || (preview->Width() == fitted.x && preview->Height() == fitted.y))
            continue;
        (void)preview->SetSize(fitted.x, fitted.y, 0);
        if (CQK4ToolboxObject* object = box ? box->GetUserObjectWithID(entry->Root()->GetUserData(0)) : nullptr)
            RenderPreview(entry, object);
    }
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}
