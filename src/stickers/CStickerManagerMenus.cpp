// The sticker menus: the sticker popup menu with the collection, the menu
// on a placed sticker and its choices, and the answers of the dialogs those
// choices open.
#include "CStickerManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CColourHi.h"
#include "CCanvasFace.h"
#include "CLayerManager.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ShadowEditSetup.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CShadowSettings.h"
#include "CStickerInstanceProp.h"
#include "CStickerLayer.h"
#include "CTextList.h"
#include "CVTLBackboneFace.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace stickermenus
{
// Widens a pointer to the 64-bit value that commands and data messages carry; At() in
// CStickerManagerMessages.cpp turns it back. The records passed this way below are locals, so a
// receiver that needs one after the call returns must have copied it.
int64_t Address(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Without an application or a string table the text comes out empty, so a menu can still be built,
// with blank entries.
gCString MenuText(uint32_t id)
{
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

// Follows backbone, canvas and layer manager to the layer, and gives null at the first gap or for
// a layer of another kind. Callers keep layer indices across menus and dialogs, so an index may
// have gone stale by the time it is looked up here.
CStickerLayer* StickerLayerAt(long index)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CCanvasFace* canvas = backbone ? backbone->CurrentCanvas() : nullptr;
    CLayerManager* layers = canvas ? canvas->LayerManager() : nullptr;
    CLayerBase* layer = layers ? layers->Layer(index) : nullptr;
    if (!layer || layer->LayerType() != CLayerBase::kLayerSticker)
        return nullptr;
    return dynamic_cast<CStickerLayer*>(layer);
}

// NaN is tested first because each comparison with it is false, so std::clamp would hand it
// straight back. Otherwise 1.3 becomes 1 and -0.2 becomes 0.
float HeldToUnit(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

CQK3MenuManagerFace* MenuManager()
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->m_pMenuManager : nullptr;
}

// A whole number, spaces around it allowed; anything else is no answer and
// keeps the opacity.
bool WholeNumber(const gCString& text, long& value)
{
    long i = 0, n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // Stops at i, so a text of blanks alone ends with n equal to i and is refused below.
    while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    bool negative = false;
    // One sign at most is taken. A lone "-" then leaves no digits and is refused, and "--5" fails
    // at the second sign in the digit loop.
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i >= n)
        return false;
    long v = 0;
    for (; i < n; ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        // Capped at every digit, so a very long number cannot overflow, while the remaining
        // characters are still checked: "99999999" ends as 1000000, but "99999999x" is refused.
        v = std::min(v * 10 + long(text[i] - u'0'), 1000000L);
    }
    value = negative ? -v : v;
    return true;
}

// Gives 0 when there is no interface manager, so a caller cannot tell that case from a command
// that succeeded.
long RunCommand(long id, int64_t value, gCCmdTarget* target)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    return ui ? ui->ExecuteCommand(id, value, target, 1) : 0;
}
} // namespace stickermenus
using namespace stickermenus;

// This pair is what ties a dialog's answer to its sticker: the Apply...Answer methods act on it
// and do nothing while either half is -1. It is set before the dialog command runs, so that an
// answer arriving during that call already finds it.
void CStickerManager::RememberRightClicked(long layer, long instance)
{
    m_nRightClickedLayer = int32_t(layer);
    m_nRightClickedInstance = int32_t(instance);
}

// With apply 0 the record is filled from the instance, otherwise it is written back. Callers that
// change something read first, alter a few fields and write the whole record, so the other
// properties keep their values. 6 means that the layer or the instance is no longer there.
long CStickerManager::InstanceProperties(CStickerInstanceProp& prop, long apply)
{
    CStickerLayer* layer = StickerLayerAt(prop.m_nLayerIndex);
    if (!layer || !layer->StickerVariation(prop.m_nInstanceIndex))
        return 6;
    return layer->StickerProperties(prop, apply);
}

// Fills the placed-sticker list afresh for each click, since the stacking items depend on how many
// stickers the layer holds now. Clearing comes first, or entries already in the list would show
// beside the new ones.
long CStickerManager::HandleStickerRightClick(const CStickerInstanceProp* prop)
{
    if (!prop)
        return 0;
    CTextList* list = CTextList::CreateSharedFromRes(int32_t(kPlacedMenuID), nullptr, nullptr, nullptr);
    if (!list)
        return 24;
    (void)list->Clear();
    const uint32_t common[] = {kItemTransform, kSeparatorText, kItemColour, kItemShadow,
                               kItemOpacity,   kSeparatorText, kItemDelete};
    // One number serves twice: it looks up the item's text, and it is the item id that
    // HandlePopupSelection switches on when the choice comes back.
    for (uint32_t id : common)
        if (long r = list->Add(MenuText(id), int32_t(id)))
            return r;
    CQK3MenuInfo info;
    info.m_nTextListID = int32_t(kPlacedMenuID);
    info.m_pTextList = list;
    info.m_nMenuID = int32_t(kPlacedMenuID);
    const CStickerLayer* layer = StickerLayerAt(prop->m_nLayerIndex);
    const long count = layer ? layer->StickerInstanceCount() : 0;
    // A lone sticker has nothing to be stacked against, so these items are left out.
    if (count > 1)
    {
        const uint32_t stacking[] = {kSeparatorText, kItemToTop, kItemUp, kSeparatorText, kItemToBottom, kItemDown};
        for (uint32_t id : stacking)
            if (long r = list->Add(MenuText(id), int32_t(id)))
                return r;
        // Index 0 is the bottom of the stack and count - 1 the top. With three stickers, index 0
        // loses "to bottom" and "down", index 2 loses "to top" and "up", and index 1 keeps all
        // four.
        if (prop->m_nInstanceIndex == 0)
            info.m_aDisabled = {kItemToBottom, kItemDown};
        else if (prop->m_nInstanceIndex == count - 1)
            info.m_aDisabled = {kItemToTop, kItemUp};
    }
    // The choice arrives through ProcessData with -1 for both layer and instance;
    // HandlePopupSelection then reads them back from these two entries.
    info.m_aCustomData.push_back({kKeyLayer, prop->m_nLayerIndex});
    info.m_aCustomData.push_back({kKeyInstance, prop->m_nInstanceIndex});
    CQK3MenuManagerFace* menus = MenuManager();
    return menus ? menus->DoPopupMenu(&info, this) : 0;
}

long CStickerManager::DoStickerPopupMenu()
{
    m_pPopupList.reset();
    CQK3UIManagerFace* face = CQK3UIManagerFace::Current();
    if (!face)
        return 0;
    // The menu's own items live with the other menus; the collection's
    // categories are added to a list of our own.
    auto* commands = dynamic_cast<CQK3UIManager*>(face);
    std::unique_ptr<CTextList> list(
        commands ? CTextList::CreateFromRes(int32_t(kPopupListID), &commands->MenuResourceFile(),
                                            commands->MenuResourceIndex(), commands->CommandStrings())
                 : CTextList::CreateFromRes(int32_t(kPopupListID), nullptr, nullptr, nullptr));
    if (!list)
        return 24;
    if (m_pCollection && m_pCollection->GenerateCollectionMenu(list.get()) != 0)
        return 24;
    // The menu record holds only a raw pointer to the list, so the member must own it before the
    // menu opens. It stays alive until the next popup replaces it.
    m_pPopupList = std::move(list);
    CQK3MenuManagerFace* menus = face->m_pMenuManager;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = int32_t(kPopupListID);
    info.m_pTextList = m_pPopupList.get();
    // The choice comes back under this id, which tells it from the
    // collection's submenus.
    info.m_nMenuID = int32_t(kPopupListID);
    return menus->DoPopupMenu(&info, this);
}

// The menu id decides how the item is read: in the popup list it is a command id, in the
// placed-sticker menu an action on one sticker, and under any other id an entry of a collection
// category. 2 means handled, even if the action itself failed; 0 means that no sticker could be
// named.
long CStickerManager::HandlePopupSelection(long menuID, long itemID, long instance, long layerIndex)
{
    if (menuID == kPopupListID)
    {
        (void)RunCommand(itemID, 0, this); // the command tells its own failures
        if (m_pCollection)
            (void)m_pCollection->ClearCollectionMenus();
        return 2;
    }
    if (menuID != kPlacedMenuID)
    {
        // Category and item ids are shifted by 100 in these menus: menu 107 with item 103 becomes
        // SelectItem(7, 3). ProcessData takes off the same 100 when it checks whether a menu is
        // the manager's own.
        if (m_pCollection)
        {
            (void)m_pCollection->SelectItem(menuID - 100, itemID - 100); // the load tells its own failures
            (void)m_pCollection->ClearCollectionMenus();
        }
        return 2;
    }
    CQK3MenuManagerFace* menus = MenuManager();
    // A layer or instance given by the caller wins; only -1 is filled in from the open menu's
    // custom data.
    if (layerIndex == -1)
        if (CQK3MenuCustomData* data = menus ? menus->GetCustomData(kKeyLayer) : nullptr)
            layerIndex = long(data->m_nValue);
    if (instance == -1)
        if (CQK3MenuCustomData* data = menus ? menus->GetCustomData(kKeyInstance) : nullptr)
            instance = long(data->m_nValue);
    if (layerIndex == -1 || instance == -1)
        return 0;

    CStickerInstanceProp prop;
    prop.m_nLayerIndex = int32_t(layerIndex);
    prop.m_nInstanceIndex = int32_t(instance);
    switch (uint32_t(itemID))
    {
    case kItemDelete:
    {
        CStickerLayer* layer = StickerLayerAt(layerIndex);
        if (!layer)
            return 0;
        // Deleting the only sticker deletes its layer, so no empty sticker layer is left behind.
        // Otherwise the deletion goes out as a message whose record has just the layer and
        // instance filled in.
        if (layer->StickerInstanceCount() == 1)
            (void)RunCommand(kCmdDeleteSpecificLayer, layerIndex, this); // the command tells its own failures
        else if (layer->StickerVariation(instance))
            (void)SetBackboneData(msgDeleteSticker, this, Address(&prop)); // refusals are told by the layer
        return 2;
    }
    case kItemTransform:
        if (CStickerLayer* layer = StickerLayerAt(layerIndex))
            (void)layer->SetXFormOverlay(instance); // an instance not there gets no overlay
        return 2;
    case kItemColour:
    {
        if (InstanceProperties(prop, 0))
            return 2;
        CColourHi::CColourPoint colour;
        // Lightness and saturation are stored as shifts around 0, while the picker's colour runs
        // from 0 to 1, hence the added half: a shift of -0.2 shows as 0.3. ApplyColourAnswer takes
        // the half off again; hue passes unshifted.
        colour.SetHLS(HeldToUnit(prop.m_rHueShift), HeldToUnit(prop.m_rLightnessShift + 0.5f),
                      HeldToUnit(prop.m_rSaturationShift + 0.5f));
        colour.m_rAlpha = 1.0f;
        RememberRightClicked(layerIndex, instance);
        (void)RunCommand(kCmdShowPreciseColourPicker, Address(&colour), this);
        return 2;
    }
    case kItemShadow:
    {
        if (InstanceProperties(prop, 0))
            return 2;
        CShadowSettings shadow;
        shadow.m_fOn = 1;
        shadow.m_pxColour = CPixel(0xFF000000u);
        // The shadow's strength is the top byte of its colour, and the dialog takes it as a
        // fraction: 0x80 gives 128 / 255, about 0.5.
        shadow.m_rOpacity = float(prop.m_pxShadowColour >> 24) / 255.0f;
        shadow.m_rRadius = prop.m_rShadowBlur;
        shadow.m_nOffsetX = prop.m_nShadowOffsetX;
        shadow.m_nOffsetY = prop.m_nShadowOffsetY;
        CQK3ShadowEditSetup setup;
        setup.m_pShadow = &shadow;
        RememberRightClicked(layerIndex, instance);
        (void)RunCommand(kCmdShowShadowEditDialog, Address(&setup), this);
        return 2;
    }
    case kItemOpacity:
    {
        if (InstanceProperties(prop, 0))
            return 2;
        gCString text;
        // Rounded, not cut off: 0.29 held as a float times 100 falls just short of 29 and would
        // show as 28.
        text.Format(u"%d", int(std::lround(double(prop.m_rOpacity) * 100.0)));
        // The title id stored under kKeyPrompt marks this prompt as the opacity one;
        // ApplyOpacityAnswer ignores an answer without it.
        CQK3StringPromptSetup setup(int32_t(kOpacityTitleText), gCPoint(-1, -1), text,
                                    CQK3StringPromptSetup::kWholeNumbers, gCString(), -1, 0);
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kKeyPrompt), kOpacityTitleText));
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kKeyLayer), layerIndex));
        (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(int32_t(kKeyInstance), instance));
        RememberRightClicked(layerIndex, instance);
        (void)RunCommand(kCmdShowStringPrompt, Address(&setup), this);
        return 2;
    }
    case kItemToTop:
    case kItemToBottom:
    case kItemUp:
    case kItemDown:
    {
        if (InstanceProperties(prop, 0))
            return 2;
        const long position = prop.m_nNewPosition;
        // Up and down are relative to the position just read: from 2 they ask for 3 and 1. Top and
        // bottom ask for places beyond either end and rely on the layer to bring them into range.
        prop.m_nNewPosition = int32_t(itemID == kItemToTop      ? 10000000
                                      : itemID == kItemToBottom ? -1
                                      : itemID == kItemUp       ? position + 1
                                                                : position - 1);
        (void)InstanceProperties(prop, 1); // the layer clamps the place; refusals are told there
        return 2;
    }
    default:
        return 2;
    }
}

// ---------------------------------------------------------------------------
// The answers

long CStickerManager::ApplyOpacityAnswer(const void* prompt, const gCString* text)
{
    const auto* pane = static_cast<const CQK3PromptPane*>(prompt);
    const CQK3StringPromptCustomData* data = pane ? pane->GetCustomData(kKeyPrompt) : nullptr;
    // Other prompts' answers can come in by the same message, so only one carrying the opacity
    // marker goes further.
    if (!data || data->m_nValue != int64_t(kOpacityTitleText) || !text)
        return 0;
    if (m_nRightClickedLayer == -1 || m_nRightClickedInstance == -1)
        return 0;
    long entered = 0;
    if (!WholeNumber(*text, entered))
        return 0;
    CStickerInstanceProp prop;
    prop.m_nLayerIndex = m_nRightClickedLayer;
    prop.m_nInstanceIndex = m_nRightClickedInstance;
    // Read again now, because the sticker may have been changed or removed while the dialog was
    // open and the write below sends the whole record.
    if (InstanceProperties(prop, 0))
        return 0;
    // The typed percentage may lie outside the range: 150 gives 1.5 and is held to 1, -20 is held
    // to 0.
    prop.m_rOpacity = HeldToUnit(float(entered) / 100.0f);
    return InstanceProperties(prop, 1);
}

long CStickerManager::ApplyShadowAnswer(const void* record)
{
    const auto* shadow = static_cast<const CShadowSettings*>(record);
    if (!shadow || m_nRightClickedLayer == -1 || m_nRightClickedInstance == -1)
        return 0;
    CStickerInstanceProp prop;
    prop.m_nLayerIndex = m_nRightClickedLayer;
    prop.m_nInstanceIndex = m_nRightClickedInstance;
    if (InstanceProperties(prop, 0))
        return 0;
    const float opacity = HeldToUnit(shadow->m_rOpacity);
    // Opacity 0.5 gives 127.5, which rounds to 128 and lands in the top byte as 0x80. The colour's
    // own alpha is masked off first, so it cannot mix with these bits.
    const auto alpha = uint32_t(std::lround(double(opacity) * 255.0));
    prop.m_pxShadowColour = (alpha << 24) | (shadow->m_pxColour.Value() & 0x00FFFFFFu);
    prop.m_rShadowBlur = std::isnan(shadow->m_rRadius) ? 0.0f : std::max(0.0f, shadow->m_rRadius);
    prop.m_nShadowOffsetX = shadow->m_nOffsetX;
    prop.m_nShadowOffsetY = shadow->m_nOffsetY;
    return InstanceProperties(prop, 1);
}

long CStickerManager::ApplyColourAnswer(const void* record)
{
    const auto* colour = static_cast<const CColourHi::CColourPoint*>(record);
    if (!colour || m_nRightClickedLayer == -1 || m_nRightClickedInstance == -1)
        return 0;
    CStickerInstanceProp prop;
    prop.m_nLayerIndex = m_nRightClickedLayer;
    prop.m_nInstanceIndex = m_nRightClickedInstance;
    if (InstanceProperties(prop, 0))
        return 0;
    prop.m_rHueShift = colour->m_rHue;
    // Undoes the half added for the picker: a lightness of 0.3 is stored as -0.2, and 0.5 means no
    // shift.
    prop.m_rLightnessShift = colour->m_rLightness - 0.5f;
    prop.m_rSaturationShift = colour->m_rSaturation - 0.5f;
    return InstanceProperties(prop, 1);
}
