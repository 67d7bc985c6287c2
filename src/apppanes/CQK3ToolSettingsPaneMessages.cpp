// What the tool settings pane sends to the tool, what it answers, its
// preset header and the fill tool's previews. Building the controls:
// CQK3ToolSettingsPane.cpp.
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Control.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK3ToolPresetFace.h"
#include "CQK3ToolSettingsPane.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4GradientControlFace.h"
#include "CQK4PatternPickerFace.h"
#include "CShadowSettings.h"
#include "CStretcher.h"
#include "CTextureFillManager.h"
#include "CToolBase.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCFRef.h"
#include "gCStringTable.h"

namespace
{
// Gives an empty string when the application object or its string table is absent, so the result
// can go straight to SetText.
gCString StringFor(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}
} // namespace

// --- Showing ---

long CQK3ToolSettingsPane::PrepareForShow(long, long, int64_t)
{
    (void)UpdatePreset(nullptr, 0, 1);
    // The header was filled just before with its own redraw off; the answer given to the caller is
    // that of the controls' set-up alone.
    return SetupToolSettings(0);
}

long CQK3ToolSettingsPane::PrepareForClearCanvasEnd()
{
    return SetupToolSettings(0);
}

long CQK3ToolSettingsPane::TargetOpacityReached()
{
    // The base acts first and its code is returned unchanged. UpdateGradientTextureProxy does
    // nothing while the pane is hidden, so texture and gradient changes that came in meanwhile are
    // caught up here, once the fade has ended without an error.
    const long r = CQK3ControlPane::TargetOpacityReached();
    if (r == 0 && CurrentToolType() == kFillTool)
        (void)UpdateGradientTextureProxy(1);
    return r;
}

long CQK3ToolSettingsPane::CurrentToolType()
{
    // A backbone that answers with an error gives 0, the same as a type that was never filled in,
    // so callers cannot tell the two apart.
    int32_t type = 0;
    if (GetBackboneData(msgCurrentToolType, this, At(&type)))
        return 0;
    return type;
}

CPixel CQK3ToolSettingsPane::PanelColour() const
{
    CQK3UIManagerFace* ui = UIManager();
    // The constant is the colour used while there is no interface manager to ask.
    return CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu);
}

void CQK3ToolSettingsPane::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

long CQK3ToolSettingsPane::UpdateLocalPanelStyle(CPixel colour)
{
    // The array may hold null entries; the pointer declared in the condition skips them.
    for (long k = 0; k < m_aPropertyControls.GetSize(); ++k)
        if (CQK2Control* control = m_aPropertyControls[k])
            (void)control->ProcessData(msgPanelColour, this, At(&colour), 1);
    return 0;
}

// --- Messages ---

long CQK3ToolSettingsPane::ProcessContentData(uint32_t id, const void* data, int64_t value, long)
{
    switch (id)
    {
    case msgDeleteAllPanels:
        // The frame is about to let go of the content that holds the
        // property controls' widgets: the controls go first, or the pane's
        // end would reach into those widgets after they are freed.
        (void)ClearControlArray();
        return 0;
    case msgSelectTool:
        // A hidden pane ignores the change of tool, because PrepareForShow does the same two steps
        // when the pane is next shown.
        if (Visible())
        {
            (void)UpdatePreset(nullptr, 0, 1);
            (void)SetupToolSettings(1);
        }
        return 0;
    case msgControlValueChanged:
    {
        // Data is the control itself and value is the address of a float, not the number. Both are
        // needed, and the control must have this pane as its target, or the message is dropped.
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        const auto* v = reinterpret_cast<const float*>(intptr_t(value));
        if (!control || !v || control->Target() != static_cast<gCCmdTarget*>(this))
            return 0;
        return SendValue(control, *v);
    }
    // SendValue passes this pane as the data of msgToolProperty. A message that names this pane
    // there is taken as an echo of its own sending and skipped, so the control that started the
    // change is not set again.
    case msgToolProperty:
        if (data != static_cast<const void*>(this))
            return UpdatePropertyControl(reinterpret_cast<const void*>(intptr_t(value)), 1);
        return 0;
    case msgResetTool:
    case msgToolSettingsLoaded:
        return Visible() ? SetupToolSettings(1) : 0;
    case msgToolPropertiesChanged:
        // The mask keeps the low 32 bits, so an ID that was sign-extended on its way into the
        // 64-bit value comes out as the same unsigned number.
        return SwitchToolSettings(uint32_t(uint64_t(value) & 0xFFFFFFFFu), 1);
    case msgStickerSheetAdded:
        // The sheet list is rebuilt while hidden too, so that it is right
        // when the pane shows.
        return CurrentToolType() == kStickerSpray ? SetupToolSettings(1) : 0;
    case msgToolSettingsModified:
        // The preset comes with the message and the look-up is off: a null preset therefore shows
        // the "no preset" header instead of searching for the selected file.
        if (Visible())
            (void)UpdatePreset(static_cast<CQK3ToolPresetFace*>(const_cast<void*>(data)), 1, 0);
        return 0;
    case msgShadowEdited:
        return SetBackboneData(msgShadowSettings, this, value);
    case msgColourChanged:
    case msgGradientChanged:
    case msgFillTextureChanged:
        return UpdateGradientTextureProxy(1);
    default:
        if (id >= msgPatternPickerFirst && id <= msgPatternPickerLast)
        {
            // The picker's choice travels as its own message id, read as a
            // signed number.
            CToolBase::SPropertyValue record;
            // The value names the setting: CQK4PatternPicker::Tell puts the picker's ID() there. A
            // choice sent as msgPatternPickerFirst + 2 thus sets the picker's own setting to that
            // message number.
            record.m_nSettingID = uint32_t(uint64_t(value) & 0xFFFFFFFFu);
            record.m_rValue = float(int32_t(id));
            return SetBackboneData(msgToolProperty, this, At(&record));
        }
        return 0;
    }
}

// Works in two steps: the new value goes to the tool, then the change is announced. An error in
// either step ends the call with that code, and the pane is redrawn only after both have
// succeeded.
long CQK3ToolSettingsPane::SendValue(CQK2Control* control, float value)
{
    CToolBase::SPropertyValue record;
    record.m_nSettingID = uint32_t(control->ID());
    record.m_rValue = value;
    if (const long r = SetBackboneData(msgToolProperty, this, At(&record)))
        return r;
    if (const long r = SetBackboneData(msgToolSettingsChanged, nullptr, 0))
        return r;
    Redraw();
    return 0;
}

// Takes the address of an SPropertyValue and sets each control that carries its setting ID; the
// loop does not stop at the first match, so several controls may show one setting. A null address
// is ignored.
long CQK3ToolSettingsPane::UpdatePropertyControl(const void* at, long redraw)
{
    const auto* record = static_cast<const CToolBase::SPropertyValue*>(at);
    if (!record)
        return 0;
    // The controls get the address of this local copy, not of the sender's const record.
    float value = record->m_rValue;
    for (long k = 0; k < m_aPropertyControls.GetSize(); ++k)
        if (CQK2Control* control = m_aPropertyControls[k]; control && uint32_t(control->ID()) == record->m_nSettingID)
            (void)control->ProcessData(msgControlValue, this, At(&value), 1);
    if (redraw)
        Redraw();
    return 0;
}

// --- Clicks ---

long CQK3ToolSettingsPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    // In this method 0 leaves the click to the base and 2 says it was taken here.
    if (!control || control->Kind() != CQK2Control::kKindPushButton)
        return 0;
    bool mine = false;
    // Matching is by pointer, not by ID, so a frame button whose ID happens to equal a setting's
    // is not mistaken for a property control.
    for (long k = 0; k < m_aPropertyControls.GetSize() && !mine; ++k)
        mine = m_aPropertyControls[k] == control;
    if (!mine)
        return 0; // the frame's buttons: the base acts
    const uint32_t setting = uint32_t(control->ID());
    CQK3UIManagerFace* ui = UIManager();
    switch (setting)
    {
    case kSettingResetTool:
        // Without an interface manager no command runs, yet the click still counts as taken.
        if (ui)
            (void)ui->ExecuteCommand(kCmdResetCurrentTool, 0, nullptr, 1);
        return 2;
    case kSettingSprayVariants:
        if (ui)
            (void)ui->ExecuteCommand(kCmdToggleSprayVariantPane, 0, nullptr, 1);
        return 2;
    case kSettingShadow:
        (void)OpenShadowEditor();
        return 2;
    default:
    {
        // Any other button acts as a trigger: its setting is sent as 1.0 and the change announced,
        // as in SendValue but without the redraw. A code of 0 becomes 2, for "taken", while an
        // error such as 5 goes out as 5.
        CToolBase::SPropertyValue record;
        record.m_nSettingID = setting;
        record.m_rValue = 1.0f;
        if (const long r = SetBackboneData(msgToolProperty, this, At(&record)))
            return r;
        const long r = SetBackboneData(msgToolSettingsChanged, nullptr, 0);
        return r ? r : 2;
    }
    }
}

long CQK3ToolSettingsPane::OpenShadowEditor()
{
    CShadowSettings shadow;
    CToolBase* tool = nullptr;
    (void)GetBackboneData(msgCurrentTool, this, At(&tool));
    // Without a current tool there is no shadow to edit, and the editor stays closed.
    if (!tool)
        return 0;
    // A tool without a shadow leaves the record as it was made.
    (void)tool->ProcessData(msgShadowSettings, this, At(&shadow), 0);
    CQK3ShadowEditSetup setup;
    setup.m_nTargetID = 0;
    setup.m_pShadow = &shadow;
    CQK3UIManagerFace* ui = UIManager();
    // The editor copies the record as it opens: it may go with this call.
    return ui ? ui->ExecuteCommand(kCmdShowShadowEditDialog, At(&setup), this, 1) : 0;
}

long CQK3ToolSettingsPane::HandleLocalButtonDown(CQK2Control* control, int64_t)
{
    // Here it is the widget tree that decides: the control's root must have been built from the
    // header resource. The right-click handler below compares the control's own ID instead.
    if (!control || !control->Root() || control->Root()->GetResourceID() != kHeaderID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    // A missing interface manager or preset manager opens no menu, but the press is still reported
    // as taken.
    if (CQK3PresetManagerFace* presets = ui ? ui->PresetManager() : nullptr)
        (void)presets->DoPresetPopupMenu();
    return 2;
}

long CQK3ToolSettingsPane::HandleLocalButtonRightClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kHeaderID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    if (CQK3PresetManagerFace* presets = ui ? ui->PresetManager() : nullptr)
        (void)presets->DoPresetPopupMenu();
    return 2;
}

// --- The preset header ---

long CQK3ToolSettingsPane::HeaderTextTop(long size)
{
    // Smaller type starts lower, which keeps its lower edge nearly level: size plus top is 24 for
    // sizes 10 to 12 and 25 or 26 for 13 to 16. Size 11, for example, starts at 13 and size 16 at
    // 10.
    if (size <= 10)
        return 14;
    if (size == 11)
        return 13;
    if (size <= 14)
        return 12;
    if (size == 15)
        return 11;
    return 10;
}

void CQK3ToolSettingsPane::FitHeaderText(long room)
{
    auto* text = m_pHeader ? dynamic_cast<CTxWidget*>(m_pHeader->FindByID(kHeaderTextID)) : nullptr;
    if (!text)
        return;
    // Takes off one point per turn and measures the width again. It ends when the text fits, when
    // the smallest size is reached or after kMostShrinkSteps turns, so a very long name may still
    // be wider than the room.
    for (long step = 0; step < kMostShrinkSteps && long(text->Width()) > room &&
                        text->FontPointHeight() > float(kSmallestHeaderFontSize);
         ++step)
        (void)text->SetFontPointHeight(text->FontPointHeight() - 1.0f, 1, 0);
    // HeaderTextTop works in whole sizes, so a fractional height is rounded first: 11.6 counts as
    // 12 and gives a top of 12.
    const long size = long(std::lround(text->FontPointHeight()));
    (void)text->SetYPos(HeaderTextTop(size), 0);
}

// Shows the given preset, or with lookUp the one selected for the current tool, or else the "no
// preset" text with the tool's picture. The font goes back to full size before the new text is
// set, because FitHeaderText can only shrink it; without that a short name would keep the size of
// a long one before it.
long CQK3ToolSettingsPane::UpdatePreset(CQK3ToolPresetFace* preset, long redraw, long lookUp)
{
    auto* text = m_pHeader ? dynamic_cast<CTxWidget*>(m_pHeader->FindByID(kHeaderTextID)) : nullptr;
    if (!text)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    // Holds a preset that was looked up here until the header is drawn. A preset passed in by the
    // caller is not put in it and stays the caller's.
    std::unique_ptr<CQK3ToolPresetFace> owned;
    if (lookUp && !preset)
    {
        CToolBase* tool = nullptr;
        (void)GetBackboneData(msgCurrentTool, this, At(&tool));
        CQK3PresetManagerFace* presets = ui ? ui->PresetManager() : nullptr;
        // The preset manager is non-null only when the interface manager is, so ui needs no test
        // of its own in this block.
        if (tool && presets && tool->CanCreatePresets())
        {
            const gCString file = presets->SelectedPresetFile(ui->GetToolCommandFromToolID(tool->Type()));
            if (!file.IsEmpty())
            {
                const gCFRef ref(file);
                owned.reset(presets->GetPresetForFileReference(ref));
                // A preset whose file cannot be read names nothing.
                if (owned && owned->ReadPreset(ref, 1) == 0)
                    preset = owned.get();
            }
        }
    }

    (void)text->SetFontPointHeight(float(kHeaderFontSize), 1, 0);
    (void)text->SetYPos(10, 0);
    // The header needs no second null test: the text widget found above came out of it.
    auto* icon = dynamic_cast<CImWidget*>(m_pHeader->FindByID(kHeaderIconID));
    CImage* picture = icon ? icon->Image() : nullptr;
    if (preset)
    {
        (void)text->SetText(preset->Name(), 1, 0);
        CImage* source = preset->IconImage();
        // A preset without an icon of its own takes the picture of its tool's command.
        if (!source)
            source = CImage::CreateSharedFromRes(
                int32_t(CQK3UIManager::GetImageIDForCommand(uint32_t(preset->ToolCommand()))), nullptr, nullptr);
        // The icon is scaled into the picture the widget already has, and the widget is told of
        // new pixels only when the stretch returned 0.
        if (picture && source && !CStretcher::StretchBlit(picture, source, 0))
            (void)icon->AlphaChanged(0);
    }
    else
    {
        (void)text->SetText(StringFor(kNoPresetText), 1, 0);
        // Without an interface manager the command is -1, no source is loaded and the icon drawn
        // before stays.
        const long command = ui ? ui->GetToolCommandFromToolID(CurrentToolType()) : -1;
        CImage* source = command >= 0 ? CImage::CreateSharedFromRes(
                                            int32_t(CQK3UIManager::GetImageIDForCommand(uint32_t(command))),
                                            nullptr, nullptr)
                                      : nullptr;
        // The frame keeps its own alpha.
        if (picture && source && !CStretcher::StretchHiQPreserveDestAlpha(picture, source))
            (void)icon->AlphaChanged(0);
    }
    // Must follow the new text, since the width measured is that of the text now set.
    FitHeaderText(long(m_pHeader->Width()) - kHeaderTextRoom);
    if (redraw)
        (void)m_pHeader->InvalidateTotal(1);
    return 0;
}

// --- The fill tool's previews ---

long CQK3ToolSettingsPane::UpdateGradientTextureProxy(long redraw)
{
    // Drawing is put off while the pane is hidden; TargetOpacityReached calls again once it has
    // appeared.
    if (!Visible())
        return 0;
    const bool fill = CurrentToolType() == kFillTool;
    // For other tools the loop does not run at all, but the redraw below still happens.
    for (long k = 0; k < m_aPropertyControls.GetSize() && fill; ++k)
    {
        CQK2Control* control = m_aPropertyControls[k];
        if (!control)
            continue;
        if (uint32_t(control->ID()) == kSettingTexturePicker)
        {
            auto* picker = dynamic_cast<CQK4PatternPickerFace*>(control);
            CTextureFillManager::CTexture* texture = nullptr;
            (void)GetBackboneData(msgFillTexture, this, At(&texture));
            // Without a texture, or with one that has no image, the picker keeps its title and
            // picture.
            if (picker && texture && texture->m_pImage)
            {
                (void)picker->SetTitle(texture->m_csTextureName, 0);
                (void)picker->SetImage(texture->m_pImage, 1);
            }
        }
        else if (uint32_t(control->ID()) == kSettingGradientPreview)
        {
            auto* preview = dynamic_cast<CQK4GradientControlFace*>(control);
            // Each record goes out with its setting ID and comes back with its value filled in.
            // Starting at 0 means an unanswered on/off question draws the gradient with 0.
            CToolBase::SPropertyValue mode{kSettingFillMode, 0.0f};
            CToolBase::SPropertyValue on{kSettingGradientOn, 0.0f};
            // The preview is rendered only while the fill mode reads exactly 1; in another mode,
            // or when the mode cannot be read, the old drawing stays.
            if (!preview || GetBackboneData(msgToolProperty, this, At(&mode)) || mode.m_rValue != 1.0f)
                continue;
            (void)GetBackboneData(msgToolProperty, this, At(&on));
            (void)preview->RenderGradient(long(on.m_rValue), 0);
        }
    }
    if (redraw)
        Redraw();
    return 0;
}
