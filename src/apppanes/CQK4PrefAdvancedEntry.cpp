/*
 * Stacks the page's widgets from top to bottom, loads their values from the backbone and the
 * application, and writes them back when the changes are applied. LocalSetup must run first: it
 * adds the controls and stores the path's position that SetFolderText reads back. The folder
 * buttons change just m_pStoredFolder and the shown path; the backbone hears of the choice in
 * ApplyChanges. A setting whose control was not added is skipped both on loading and on applying.
 */
#include "CQK4PrefAdvancedEntry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAppBase.h"
#include "CQK3PushButton.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4ToggleControl.h"
#include "CTxWidget.h"
#include "CVTLApp.h"
#include "CWidget.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFileIO.h"

namespace prefadvanced
{
bool SameFolder(const gCString& a, const gCString& b)
{
    // Each folder inside the other means one folder, which relies on IsInside counting a folder as
    // inside itself.
    gCFolderRef first(a);
    gCFolderRef second(b);
    return first.IsInside(&second) && second.IsInside(&first);
}

long Bottom(const CWidget* w)
{
    return long(w->ClientRect().bottom);
}

CVTLApp* App()
{
    // Null when the application is of another class; the quality then loads as 0.85 and is not
    // written on applying.
    return dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
}
} // namespace prefadvanced

// --- Building ---

long CQK4PrefAdvancedEntry::LocalSetup()
{
    if (!m_pContents)
        return 0;
    const CWidget* top = Find(kTopText);
    // Each position follows from the bottom of the widget above. With the top text ending at 40, a
    // is 45 and the path goes to 49; if the path ends at 65, the buttons go to 74.
    const long a = top ? prefadvanced::Bottom(top) + 5 : 10;
    if (CWidget* w = Find(kGroupTop))
        (void)w->SetYPos(a, 0);
    long y = a;
    // The position is also kept in the widget's user data, because SetFolderText returns the path
    // to it before each fit.
    if (CWidget* path = Find(kPathText))
    {
        (void)path->SetYPos(a + 4, 0);
        (void)path->SetUserData(0, uint32_t(a + 4));
        y = prefadvanced::Bottom(path) + 9;
    }
    for (int32_t id : {kChooseButton, kDefaultButton})
        if (CWidget* w = Find(id))
            (void)w->SetYPos(y, 0);
    (void)AddControl(new CQK3PushButton, kChooseButton, int64_t(kChooseLabel));
    (void)AddControl(new CQK3PushButton, kDefaultButton, int64_t(kDefaultLabel));
    const CWidget* defaultButton = Find(kDefaultButton);
    long b = defaultButton ? prefadvanced::Bottom(defaultButton) + 11 : y;
    if (CWidget* group = Find(kScratchGroup))
        (void)group->SetHeight(b, 0);

    if (CWidget* group = Find(kThreadGroup))
    {
        // On a single processor e stays 0 and the group is hidden at a height of 1, so the groups
        // below move up. Its toggle is not added either, which is why the later methods test for
        // that control.
        long e = 0;
        if (CAppBase::m_nProcessorCount > 1)
        {
            const CWidget* text = Find(kThreadText);
            e = text ? prefadvanced::Bottom(text) : 0;
            if (CWidget* w = Find(kThreadToggle))
            {
                (void)w->SetYPos(e, 0);
                if (auto* toggle = dynamic_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, kThreadToggle, 0)))
                    (void)toggle->SetString(TableText(uint32_t(kThreadToggle), 1), 0, -1);
                e = prefadvanced::Bottom(w) + 5;
            }
        }
        else
            (void)group->SetVisibility(0, 0);
        (void)group->SetHeight(e + 1, 0);
        (void)group->SetYPos(b, 0);
        b = prefadvanced::Bottom(group);
    }
    // Takes b by reference, so the order of the calls is the order on the page. A missing group or
    // slider leaves b alone and the next group takes its place.
    auto sliderGroup = [&](int32_t groupID, int32_t sliderID, CQK4SliderCreator& creator)
    {
        CWidget* group = Find(groupID);
        CWidget* slider = Find(sliderID);
        if (!group || !slider)
            return;
        (void)AddControl(new CQK4Slider, sliderID, At(&creator));
        (void)group->SetHeight(prefadvanced::Bottom(slider) + 11, 0);
        (void)group->SetYPos(b, 0);
        b = prefadvanced::Bottom(group);
    };
    CQK4SliderCreator quality(-1, 1, 1, 0.0f, 1.0f);
    sliderGroup(kQualityGroup, kQualitySlider, quality);
    CQK4SliderCreator generations(-1, 0, 1, 0.0f, float(kGenerationSteps));
    generations.m_csTitle = gCString(u"_");
    generations.m_csUnit = gCString(u"_");
    sliderGroup(kGenerationsGroup, kGenerationsSlider, generations);

    b += 5;
    if (CWidget* w = Find(kWholePixelToggle))
    {
        (void)w->SetYPos(b, 0);
        if (auto* toggle = dynamic_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, kWholePixelToggle, 0)))
            (void)toggle->SetString(TableText(uint32_t(kWholePixelToggle), 1), 0, -1);
        b = prefadvanced::Bottom(w) + 5;
    }
    (void)m_pContents->SetHeight(b, 0);
    return 0;
}

// --- Loading and handing on ---

long CQK4PrefAdvancedEntry::PrepareForShow()
{
    // The stored choice is replaced when the backbone answers with a valid folder that passes
    // Verify; otherwise m_pStoredFolder stays as it was.
    gCFolderRef scratch;
    if (GetBackboneData(msgScratchFolder, this, At(&scratch)) == 0 && scratch.IsValid() &&
        gCFileIO::Verify(scratch))
        (void)SetStoredFolder(&scratch, 0);
    if (auto* toggle = dynamic_cast<CQK4ToggleControl*>(GetControl(kWholePixelToggle)))
    {
        int32_t whole = 1; // unanswered: on
        (void)GetBackboneData(msgXFormWholePixelMoves, this, At(&whole));
        (void)toggle->SetIndicatorState(whole ? 1 : 0, 0);
    }
    if (GetControl(kThreadToggle))
        SetControlValue(kThreadToggle, CAppBase::m_fMultiThreadEnabled ? 1.0f : 0.0f);
    if (GetControl(kQualitySlider))
    {
        const CVTLApp* app = prefadvanced::App();
        const double quality = app ? double(app->m_rExportQuality) : 0.85;
        SetControlValue(kQualitySlider, float(std::round(quality * 100.0) / 100.0));
    }
    if (GetControl(kGenerationsSlider))
    {
        int32_t generations = 0;
        (void)GetBackboneData(msgGenerationLimit, this, At(&generations));
        // The slider's value is a fraction of the steps: a limit of 13 gives 13 / 26 = 0.5.
        SetControlValue(kGenerationsSlider, float(generations) / float(kGenerationSteps));
    }
    return 0;
}

long CQK4PrefAdvancedEntry::ApplyChanges()
{
    gCFolderRef current;
    if (GetBackboneData(msgScratchFolder, this, At(&current)) == 0)
    {
        // A reference of a single character, such as a bare "/", counts as no folder set.
        const bool currentValid = current.IsValid() && current.Reference().GetLength() > 1;
        if (m_pStoredFolder)
        {
            // Applying an unchanged choice does not set the folder again.
            if (!currentValid || !prefadvanced::SameFolder(m_pStoredFolder->Reference(), current.Reference()))
            {
                gCFolderRef chosen(*m_pStoredFolder);
                (void)SetBackboneData(msgScratchFolder, this, At(&chosen));
            }
        }
        else if (currentValid)
        {
            gCFolderRef none; // an empty reference: back to the default location
            (void)SetBackboneData(msgScratchFolder, this, At(&none));
        }
    }
    if (GetControl(kWholePixelToggle))
    {
        const int32_t whole = ControlValue(kWholePixelToggle) != 0.0f ? 1 : 0;
        (void)SetBackboneData(msgXFormWholePixelMoves, this, At(&whole));
    }
    if (GetControl(kThreadToggle))
    {
        const long on = ControlValue(kThreadToggle) != 0.0f ? 1 : 0;
        // Both sides are reduced to 0 or 1, so another non-zero flag value is not taken for a
        // change.
        if (on != (CAppBase::m_fMultiThreadEnabled ? 1 : 0))
            CAppBase::m_fMultiThreadEnabled = on;
    }
    if (GetControl(kQualitySlider))
        if (CVTLApp* app = prefadvanced::App())
            app->m_rExportQuality = std::clamp(ControlValue(kQualitySlider), 0.0f, 1.0f);
    if (GetControl(kGenerationsSlider))
    {
        // Undoes the division made on loading. Rounding to the nearest keeps a product such as
        // 12.9999 at 13, where truncation would give 12.
        const int32_t generations = int32_t(std::lround(double(ControlValue(kGenerationsSlider)) * kGenerationSteps));
        (void)SetBackboneData(msgGenerationLimit, this, At(&generations));
    }
    return 0;
}

// --- The scratch folder ---

long CQK4PrefAdvancedEntry::HandleLocalButton(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    // Both buttons answer 2, even when the choice was given up or refused; any other control gets
    // 0.
    switch (control->ID())
    {
    case kDefaultButton:
        m_pStoredFolder.reset();
        SetFolderText(TableText(kDefaultText), 1);
        return 2;
    case kChooseButton:
    {
        gCFolderRef chosen;
        // Works on a copy, so neither a failed InitFolderRef nor a refusal below touches the
        // stored folder.
        if (m_pStoredFolder)
            chosen = *m_pStoredFolder;
        if (gCFileIO::InitFolderRef(chosen) != 0)
            return 2;
        // Scratch files are written there: a folder that takes none would
        // only fail later, when a painting needs the room.
        if (!chosen.IsWritable())
        {
            ReportError(16, chosen.Reference());
            return 2;
        }
        (void)SetStoredFolder(&chosen, 1);
        return 2;
    }
    default:
        return 0;
    }
}

long CQK4PrefAdvancedEntry::SetStoredFolder(gCFolderRef* folder, long redraw)
{
    if (!folder)
        return 6;
    // Callers pass the address of a local reference, so the entry keeps an object of its own and
    // reuses it until the default button drops it.
    if (!m_pStoredFolder)
    {
        m_pStoredFolder.reset(new gCFolderRef);
        if (!m_pStoredFolder)
            return 24;
    }
    (void)m_pStoredFolder->SetFolderReference(folder->Reference());
    SetFolderText(m_pStoredFolder->Reference(), redraw);
    return 0;
}

gCString CQK4PrefAdvancedEntry::ShortenedPath(const gCString& path)
{
    // Empty parts are dropped, so a doubled or trailing slash does not count as a folder.
    std::vector<gCString> parts;
    gCString part;
    for (long k = 0; k < path.GetLength(); ++k)
    {
        if (path[k] == u'/')
        {
            if (!part.IsEmpty())
                parts.push_back(part);
            part = gCString();
        }
        else
            part += path[k];
    }
    if (!part.IsEmpty())
        parts.push_back(part);
    if (parts.size() < 3)
        return path;
    // Splitting lost the leading slash, so it is put back: "/home/art/work/scratch" becomes
    // "/home/…/scratch".
    gCString shortened = path.GetLeft(1) == gCString(u"/") ? gCString(u"/") : gCString();
    shortened += parts.front();
    shortened += gCString(u"/\u2026/");
    shortened += parts.back();
    return shortened;
}

void CQK4PrefAdvancedEntry::SetFolderText(const gCString& text, long redraw)
{
    auto* widget = dynamic_cast<CTxWidget*>(Find(kPathText));
    if (!widget || !m_pContents)
        return;
    const long limit = long(m_pContents->Width()) - 30;
    // Each try starts from the largest size and the stored position, because an earlier fit may
    // have left the font smaller.
    auto fit = [&](const gCString& shown)
    {
        (void)widget->SetFontPointHeight(kLargestPoints, 0, 0);
        (void)widget->SetYPos(long(int32_t(widget->GetUserData(0))), 0);
        (void)widget->SetText(shown, 1, 0);
        // Steps through 14, 13, 12, 11 and 10 points. A step needs at least 11, so the size stops
        // at 10 even when the text is still too wide.
        while (long(widget->Width()) > limit && widget->FontPointHeight() >= kSmallestPoints + 1.0f)
            (void)widget->SetFontPointHeight(widget->FontPointHeight() - 1.0f, 1, 0);
        return long(widget->Width()) <= limit;
    };
    // The result of the second try is ignored: a shortened path that is still too wide stays at
    // the smallest size.
    if (!fit(text))
        (void)fit(ShortenedPath(text));
    if (redraw)
        (void)widget->InvalidateTotal(1);
}
