// The tool settings pane's set-up and the building, removing and keeping of
// its property controls. What the controls send and what the pane answers:
// CQK3ToolSettingsPaneMessages.cpp.
#include "CQK3ToolSettingsPane.h"

#include <algorithm>
#include <memory>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3FontSize.h"
#include "CQK3TextEdit.h"
#include "CQK3PopupListControl.h"
#include "CQK3PushButton.h"
#include "CQK3StickerSheetListControlFace.h"
#include "CQK3TypeControl.h"
#include "CQK3TypeControlData.h"
#include "CQK3UIManagerFace.h"
#include "CQK4GradientControlFace.h"
#include "CQK4PatternPickerFace.h"
#include "CQK4Slider.h"
#include "CQK4SliderCreator.h"
#include "CQK4TabControl.h"
#include "CQK4ToggleControl.h"
#include "CRedrawHold.h"
#include "CStretcher.h"
#include "CTextList.h"
#include "CToolBase.h"
#include "CToolProperty.h"
#include "MessageIds.h"

namespace
{
// How a kind's widget is made and laid into its strip.
enum class EClass
{
    kWidget,
    kImage,
    kColour,
};
enum class EWidth
{
    // The strip's width less m_nInset.
    kStripLess,
    // The resource's width, as the same share of the strip.
    kProportional,
};
enum class ECentre
{
    kNone,
    kBoth,
    kHorizontal,
};
struct SKindRow
{
    // The key RowFor searches by; the first row with a matching kind wins, so a kind belongs in
    // the table once.
    int32_t m_nKind;
    int32_t m_nWidget;
    // Decides which creator MakeWidget tries first; kWidget goes straight to the plain CWidget
    // one.
    EClass m_eClass;
    // The widget takes the setting id as its own (a push button's label
    // comes from the id).
    bool m_fSettingID;
    EWidth m_eWidth;
    // Read only for kStripLess rows; a kProportional row takes its width from the resource, so its
    // 0 has no effect.
    float m_rInset;
    ECentre m_eCentre;
    // Added to the widget's height for the strip's.
    int32_t m_nExtraHeight;
    // The tool's current value is shown once the control is made.
    bool m_fFetchValue;
};

// The inset of the slider's width is the margin plus 5; it is filled in
// from the pane's margin.
constexpr float kSliderInset = -1.0f;

// One row per kind that can get a control. A new kind needs a row here and a case in
// CreateControl's switch: without the row it is skipped before a strip is made, and without the
// case its strip is taken out again.
constexpr SKindRow kKinds[] = {
    {CToolProperty::kSlider, CQK3ToolSettingsPane::kSliderWidget, EClass::kWidget, false, EWidth::kStripLess,
     kSliderInset, ECentre::kBoth, 20, true},
    {CToolProperty::kSliderAlt, CQK3ToolSettingsPane::kSliderWidget, EClass::kWidget, false, EWidth::kStripLess,
     kSliderInset, ECentre::kBoth, 20, true},
    {CToolProperty::kToggle, CQK3ToolSettingsPane::kToggleWidget, EClass::kWidget, false, EWidth::kProportional, 0,
     ECentre::kNone, 0, true},
    {CToolProperty::kButton, CQK3ToolSettingsPane::kPushButtonWidget, EClass::kImage, true, EWidth::kStripLess, 20,
     ECentre::kBoth, 20, false},
    {CToolProperty::kChoice, CQK3ToolSettingsPane::kTypeBarWidget, EClass::kWidget, false, EWidth::kStripLess, 10,
     ECentre::kBoth, 20, true},
    {CToolProperty::kPopup, CQK3ToolSettingsPane::kPopupListWidget, EClass::kImage, false, EWidth::kStripLess, 20,
     ECentre::kBoth, 20, true},
    {CToolProperty::kFontSize, CQK3ToolSettingsPane::kFontSizeWidget, EClass::kWidget, false, EWidth::kProportional,
     0, ECentre::kBoth, 0, true},
    {CToolProperty::kStickerSheets, CQK3ToolSettingsPane::kStickerSheetsWidget, EClass::kImage, true,
     EWidth::kStripLess, 20, ECentre::kBoth, 20, true},
    {CToolProperty::kGradient, CQK3ToolSettingsPane::kGradientWidget, EClass::kWidget, false, EWidth::kProportional,
     0, ECentre::kBoth, 20, false},
    {CToolProperty::kPattern, CQK3ToolSettingsPane::kPatternPickerWidget, EClass::kColour, true, EWidth::kStripLess,
     2, ECentre::kHorizontal, 0, false},
    {CToolProperty::kTabs, CQK3ToolSettingsPane::kTabStripWidget, EClass::kColour, false, EWidth::kProportional, 0,
     ECentre::kBoth, 0, true},
};

const SKindRow* RowFor(int32_t kind)
{
    for (const SKindRow& row : kKinds)
        if (row.m_nKind == kind)
            return &row;
    return nullptr;
}

// The widget of the row's class; a resource of a plainer class than the
// row names still gives its widget, which the controls accept.
CWidget* MakeWidget(const SKindRow& row)
{
    CWidget* made = nullptr;
    switch (row.m_eClass)
    {
    case EClass::kImage:
        made = CImWidget::CreateFromRes(row.m_nWidget, nullptr, nullptr);
        break;
    case EClass::kColour:
        made = CCoWidget::CreateFromRes(row.m_nWidget, nullptr, nullptr);
        break;
    default:
        break;
    }
    // Reached by kWidget rows and also when the image or colour creator gave null. The result can
    // still be null, which CreateControl treats as a failed property.
    return made ? made : CWidget::CreateFromRes(row.m_nWidget, nullptr, nullptr);
}

// A control whose class a later subsystem brings: until its maker is
// registered the setting shows as a plain row that takes no input, so that
// the pane's layout does not depend on what is built yet.
CQK2Control* PlaceholderUnlessMade(CQK2Control* made)
{
    return made ? made : new CQK2Control;
}
} // namespace

CQK3ToolSettingsPane::CQK3ToolSettingsPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPanelStateID);
}

CQK3ToolSettingsPane::~CQK3ToolSettingsPane()
{
    // The controls hold callbacks on widgets the content still has.
    for (long k = m_aPropertyControls.GetSize() - 1; k >= 0; --k)
        delete m_aPropertyControls[k];
    // The array holds plain pointers, so it is emptied once the controls they point to are gone.
    m_aPropertyControls.RemoveAll();
}

// --- Set-up ---

long CQK3ToolSettingsPane::SetupContents(int64_t)
{
    // A missing header, or one of another class, leaves this null. The rest of the pane allows for
    // that: the strips then start at 0 instead of below the header.
    m_pHeader = m_pContents ? dynamic_cast<CCoWidget*>(m_pContents->FindByID(kHeaderID)) : nullptr;
    if (m_pHeader)
    {
        (void)GenerateShadedArea(nullptr, nullptr, 1, m_pHeader);
        (void)AddControl(new CQK2Button, m_pHeader, 0, kHeaderID);
        if (auto* icon = dynamic_cast<CImWidget*>(m_pHeader->FindByID(kHeaderIconID)))
        {
            CImage* frame = CImage::CreateSharedFromRes(kHeaderFrameImage, nullptr, nullptr);
            // ConstructFromCorners answers 0 on success, so the icon is told of changed pixels
            // only when the frame was really built into its image.
            if (frame && icon->Image() && !CStretcher::ConstructFromCorners(icon->Image(), frame, 1))
                (void)icon->AlphaChanged(0);
        }
    }
    return SetupToolSettings(0);
}

// Places the pane at the pointer, or at a default point when there is no application object. The
// answer is 2 when a position was filled in and 0 when there was no positioner to fill.
long CQK3ToolSettingsPane::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                     CXFormWidget::ERelativeScreen* screen)
{
    if (!positioner)
        return 0;
    const gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(at.x);
    positioner->m_rY = float(at.y);
    if (screen)
        *screen = CXFormWidget::ERelativeScreen(0);
    return 2;
}

// --- Building ---

long CQK3ToolSettingsPane::SetupToolSettings(long redraw)
{
    if (!m_pContents)
        return 0;
    gCArray<CToolProperty*> properties;
    (void)GetBackboneData(msgToolPropertyList, this, At(&properties));
    // The records are the pane's from here on, whatever happens below.
    struct SOwned
    {
        // A reference, not a copy: the destructor deletes whatever the list holds when the method
        // is left, by either of the later returns. A record deleted earlier must therefore also be
        // taken out of the list.
        gCArray<CToolProperty*>& m_aList;
        ~SOwned()
        {
            for (long k = 0; k < m_aList.GetSize(); ++k)
                delete m_aList[k];
            m_aList.RemoveAll();
        }
    } owned{properties};

    (void)ClearControlArray();
    // The size has controls of its own elsewhere.
    for (long k = properties.GetSize() - 1; k >= 0; --k)
        if (!properties[k] || properties[k]->m_nKind == CToolProperty::kSize)
        {
            // Deleting a null entry does nothing. Removing the entry at once keeps the owner above
            // from deleting the record a second time, and walking backwards keeps the indices
            // still to come valid.
            delete properties[k];
            properties.RemoveAt(k, 1);
        }

    CWidget* notice = m_pContents->FindByID(kNoticeID);
    if (properties.GetSize() == 0)
    {
        // With no properties left the content ends below the notice, or below the header when
        // there is no notice, plus the margin.
        long bottom = m_pHeader ? long(m_pHeader->ClientRect().bottom) : 0;
        if (notice)
        {
            (void)notice->SetVisibility(1, 0);
            bottom = notice->ClientRect().bottom;
        }
        (void)m_pContents->SetHeight(m_nMargin + bottom, 0);
        (void)UpdateLocalPanelStyle(PanelColour());
        return SizeAroundContents(redraw);
    }
    if (notice)
        (void)notice->SetVisibility(0, 0);

    // The running top of the next strip. With a header 40 high, strips of 50 and 30 land at 41 and
    // 91, y ends at 121, and the bottom room makes the content 141 high.
    long y = m_pHeader ? long(m_pHeader->Height()) + 1 : 0;
    // A property for which CreateControl gives null leaves y as it is, so it makes no gap in the
    // stack.
    for (long k = 0; k < properties.GetSize(); ++k)
        if (CWidget* root = CreateControl(properties[k]))
        {
            CWidget* strip = root->Parent() ? root->Parent() : root;
            (void)strip->SetYPos(y, 0);
            y += strip->Height();
        }
    y += kBottomRoom;
    (void)m_pContents->SetHeight(y, 0);
    // Needs the finished array, since each slider's neighbours may be made after it.
    LinkSliderRing();

    (void)UpdateLocalPanelStyle(PanelColour());
    if (CurrentToolType() == kFillTool)
        (void)UpdateGradientTextureProxy(0);
    return SizeAroundContents(redraw);
}

void CQK3ToolSettingsPane::LinkSliderRing()
{
    gCArray<CQK4Slider*> sliders;
    for (long k = 0; k < m_aPropertyControls.GetSize(); ++k)
        if (m_aPropertyControls[k] && m_aPropertyControls[k]->Kind() == CQK2Control::kKindSlider)
            if (auto* slider = dynamic_cast<CQK4Slider*>(m_aPropertyControls[k]))
                (void)sliders.Add(slider);
    const long count = sliders.GetSize();
    for (long k = 0; k < count; ++k)
    {
        // The modulo closes the ring. With three sliders, slider 2 gets (2 + 1) % 3 = 0 as its
        // next and slider 0 gets (0 + 3 - 1) % 3 = 2 as its previous. Both links are written on
        // every call, so a slider left alone loses its old neighbours.
        sliders[k]->m_pNextSlider = count > 1 ? sliders[(k + 1) % count] : nullptr;
        sliders[k]->m_pPreviousSlider = count > 1 ? sliders[(k + count - 1) % count] : nullptr;
    }
}

// Works in a fixed order: strip, widget, widget width, then the control on top. The widget is
// placed once to learn its height, the strip takes that height plus the row's extra, and the
// widget is placed again so that it centres in the strip's final height. Every failure after the
// strip exists goes through fail.
CWidget* CQK3ToolSettingsPane::CreateControl(CToolProperty* property)
{
    if (!property || !m_pContents)
        return nullptr;
    const int32_t kind = property->m_nKind;
    if (kind == CToolProperty::kChoice || kind == CToolProperty::kTabs)
    {
        // A bar holds only a few choices: a longer list is offered as a
        // popup list instead.
        CTextList* list = CTextList::CreateSharedFromRes(property->m_nExtra2, nullptr, nullptr, nullptr);
        // Six entries still fit a bar, seven do not. A list that cannot be loaded stays a bar.
        if (list && list->GetCount() > kMostChoicesInABar)
        {
            // The record itself is changed, so the second call skips this branch and cannot
            // recurse again. The popup case then uses the same m_nExtra2 as its list.
            property->m_nKind = CToolProperty::kPopup;
            return CreateControl(property);
        }
    }
    const SKindRow* row = RowFor(kind);
    if (!row)
        return nullptr;

    CWidget::CPositioner place;
    // With a relative width this is what is taken off the parent's width: in a content 300 wide
    // the strip is 298, centred with 1 free on each side.
    place.m_rWidth = 2.0f;
    place.m_fWidthRelative = 1;
    place.m_fXCentre = 1;
    CCoWidget* strip = GenerateShadedArea(&place, m_pContents, 0, nullptr);
    if (!strip)
        return nullptr;
    (void)strip->SetUserData(0, uint32_t(kind));
    CRedrawHold hold(MainBackdrop());

    // Nothing of a property that gets no control stays in the content.
    auto fail = [&](CWidget* widget) -> CWidget* {
        // A widget not yet in the strip has no other owner and must be deleted here; one already
        // in it is left to the strip's removal.
        if (widget && widget->Parent() != strip)
            delete widget;
        (void)m_pContents->RemoveChild(strip, 0);
        return nullptr;
    };

    CWidget* widget = MakeWidget(*row);
    if (!widget)
        return fail(nullptr);
    if (row->m_fSettingID)
        widget->SetResourceID(int32_t(property->m_nSettingID));
    CWidget::CPositioner* at = widget->Positioner();
    if (row->m_eWidth == EWidth::kStripLess)
    {
        // kSliderInset is a marker, never used as a width. With the default margin of 10 the
        // slider gets 10 + 5 = 15, so in a strip 298 wide it is 283 wide.
        at->m_rWidth = row->m_rInset == kSliderInset ? float(m_nMargin + 5) : row->m_rInset;
        at->m_fWidthRelative = 1;
        at->m_fWidthPercent = 0;
    }
    else
    {
        // The resource's width, before the widget has been placed anywhere.
        const float stripWidth = float(std::max<long>(strip->Width(), 1));
        // Turns each of the three ways a resource can give its width into plain units. For a strip
        // 300 wide, a relative 30 gives 270 and a share of 0.9, a percentage of 0.4 gives 120 and
        // 0.4 again, and a fixed 150 gives 0.5.
        const float own = at->m_fWidthRelative ? stripWidth - at->m_rWidth
                          : at->m_fWidthPercent ? at->m_rWidth * stripWidth
                                                : at->m_rWidth;
        // A resource wider than the strip is cut to the full strip. The strip width was raised to
        // at least 1 above, so this never divides by zero.
        at->m_rWidth = std::clamp(own / stripWidth, 0.0f, 1.0f);
        at->m_fWidthPercent = 1;
        at->m_fWidthRelative = 0;
    }
    at->m_fXCentre = row->m_eCentre != ECentre::kNone ? 1 : 0;
    at->m_fYCentre = row->m_eCentre == ECentre::kBoth ? 1 : 0;
    (void)widget->SetUserData(0, uint32_t(kind));
    // Any answer but 0 means the widget was not taken, and fail then deletes it.
    if (strip->AddChild(widget, 0))
        return fail(widget);
    (void)widget->RecalcSizePosition(0);
    (void)strip->SetHeight(widget->Height() + row->m_nExtraHeight, 0);
    (void)widget->RecalcSizePosition(0);

    std::unique_ptr<CQK2Control> control;
    // This record, the list record and the setting id are locals whose addresses go to SetupRoot
    // through creator, so those addresses are valid only until this method returns. The range is 0
    // to 1 unless the setting has its own.
    CQK4SliderCreator slider(-1, 1, 1, 0.0f, 1.0f);
    CQK3TypeControlData lists(property->m_nExtra2, property->m_nExtra3);
    uint32_t settingID = property->m_nSettingID;
    int64_t creator = 0;
    switch (kind)
    {
    case CToolProperty::kSlider:
    case CToolProperty::kSliderAlt:
        if (settingID == kSettingWideRange)
        {
            slider.m_rMinimum = kWideRangeMinimum;
            slider.m_rMaximum = kWideRangeMaximum;
        }
        control = std::make_unique<CQK4Slider>();
        creator = At(&slider);
        break;
    case CToolProperty::kToggle:
        control = std::make_unique<CQK4ToggleControl>();
        creator = At(&settingID);
        break;
    case CToolProperty::kButton:
        control = std::make_unique<CQK3PushButton>();
        break;
    case CToolProperty::kChoice:
        control = std::make_unique<CQK3TypeControl>();
        creator = At(&lists);
        break;
    case CToolProperty::kPopup:
        control = std::make_unique<CQK3PopupListControl>();
        // Here creator is the list's resource id itself, not the address of a record as in the
        // type bar and tab cases.
        creator = property->m_nExtra2;
        break;
    case CToolProperty::kFontSize:
        control = std::make_unique<CQK3FontSize>();
        break;
    case CToolProperty::kStickerSheets:
        control.reset(PlaceholderUnlessMade(CQK3StickerSheetListControlFace::Make()));
        break;
    case CToolProperty::kGradient:
        control.reset(PlaceholderUnlessMade(CQK4GradientControlFace::Make()));
        creator = At(&settingID);
        break;
    case CToolProperty::kPattern:
        control.reset(PlaceholderUnlessMade(CQK4PatternPickerFace::Make()));
        break;
    case CToolProperty::kTabs:
        control = std::make_unique<CQK4TabControl>();
        creator = At(&lists);
        break;
    default:
        break;
    }
    // The order matters: the control enters the array only after its set-up succeeded, so the
    // array never holds a half-made one.
    if (!control || control->SetupRoot(widget, this, creator, long(property->m_nSettingID)) ||
        m_aPropertyControls.Add(control.get()))
    {
        // The control goes before its widget, as in RemoveControl, because it may already have
        // callbacks on it.
        control.reset();
        return fail(widget);
    }
    // From here the array's pointer is the owning one; RemoveControl or the destructor deletes the
    // control.
    CQK2Control* made = control.release();
    if (made->Kind() == 0)
    {
        // The plain row of a control not built yet.
        (void)widget->SetActive(0);
        (void)widget->SetOpacity(128, 0);
    }
    // A press reaches a widget only through ancestors that take presses.
    const uint32_t presses = widget->EventsHandled() & (CWidget::kEventButtonL | CWidget::kEventButtonR);
    if (presses)
        (void)widget->EnableEvent(presses, 1);
    if (row->m_fFetchValue)
        ShowCurrentValue(made, property->m_nSettingID);
    // The control's root, not the strip; SetupToolSettings reaches the strip through the parent.
    return widget;
}

void CQK3ToolSettingsPane::ShowCurrentValue(CQK2Control* control, uint32_t settingID)
{
    // The setting id goes in with the question, and the tool's answer comes back in m_rValue of
    // the same record.
    CToolBase::SPropertyValue record;
    record.m_nSettingID = settingID;
    if (GetBackboneData(msgToolProperty, this, At(&record)) == 0)
        (void)control->ProcessData(msgControlValue, this, At(&record.m_rValue), 1);
}

// --- Removing ---

CWidget* CQK3ToolSettingsPane::StripOf(CQK2Control* control)
{
    CWidget* root = control ? control->Root() : nullptr;
    if (!root)
        return nullptr;
    CWidget* parent = root->Parent();
    // A strip is known only by its name, so a strip that carried another name would be left behind
    // in the content when its control is removed.
    return parent && parent->GetName() == gCString(kShadedName) ? parent : root;
}

long CQK3ToolSettingsPane::RemoveControl(long index)
{
    if (index < 0 || index >= m_aPropertyControls.GetSize() || !m_aPropertyControls[index])
        return 6;
    CQK2Control* control = m_aPropertyControls[index];
    // Must be found before the control is deleted, since the way to the strip leads through the
    // control's root.
    CWidget* strip = StripOf(control);
    // Taken out first, so the array never holds a pointer to a deleted control.
    m_aPropertyControls.RemoveAt(index, 1);
    // The control first: it holds callbacks on the widgets that go next.
    delete control;
    if (strip && strip->Parent())
        (void)strip->Parent()->RemoveChild(strip, 0);
    else
        delete strip;
    return 0;
}

long CQK3ToolSettingsPane::ClearControlArray()
{
    // Backwards, because each removal shortens the array. RemoveControl refuses a null entry with
    // 6 and leaves it in place, so such an entry is dropped here directly.
    for (long k = m_aPropertyControls.GetSize() - 1; k >= 0; --k)
        if (RemoveControl(k) == 6)
            m_aPropertyControls.RemoveAt(k, 1);
    return 0;
}

long CQK3ToolSettingsPane::SwitchToolSettings(uint32_t settingID, long redraw)
{
    // Zero means that no control is in the middle of an action, so a plain rebuild will do.
    if (settingID == 0)
        return SetupToolSettings(redraw);
    {
        CRedrawHold hold(MainBackdrop());
        CQK2Control* kept = nullptr;
        for (long k = 0; k < m_aPropertyControls.GetSize(); ++k)
            if (m_aPropertyControls[k] && uint32_t(m_aPropertyControls[k]->ID()) == settingID)
            {
                // Out of the array, the control is passed over by the ClearControlArray call in
                // the rebuild; its strip and widget stay in the content meanwhile. Deleting it
                // there would destroy an object whose own handler may still be running.
                kept = m_aPropertyControls[k];
                m_aPropertyControls.RemoveAt(k, 1);
                break;
            }
        (void)SetupToolSettings(0);
        if (kept)
        {
            long top = 0;
            for (long k = 0; k < m_aPropertyControls.GetSize(); ++k)
                if (m_aPropertyControls[k] && uint32_t(m_aPropertyControls[k]->ID()) == settingID)
                {
                    // The rebuild made a second control for the same setting. Its top is read
                    // before it is removed, because the kept strip takes over that place.
                    if (CWidget* strip = StripOf(m_aPropertyControls[k]))
                        top = strip->ClientRect().top;
                    (void)RemoveControl(k);
                    break;
                }
            // Found before Add, because on failure the control is deleted first and could no
            // longer lead to its strip.
            CWidget* keptStrip = StripOf(kept);
            if (m_aPropertyControls.Add(kept))
            {
                delete kept;
                if (keptStrip && keptStrip->Parent())
                    (void)keptStrip->Parent()->RemoveChild(keptStrip, 0);
            }
            else if (keptStrip)
                (void)keptStrip->SetYPos(top, 0);
            // The ring was linked to the copy that has just gone.
            LinkSliderRing();
        }
    }
    // Outside the block, so the hold on the backdrop has ended before the pane is sized with the
    // caller's redraw flag.
    return SizeAroundContents(redraw);
}
