// The toolbox panel over the resources built beside the program, with the
// real toolbox and swatch manager and toolbox objects of the test's own:
// blocks by kind in title order, items, names that shrink, the layer
// pictures, the quiet toolbox load, the swatch block with its name editor,
// clicks, the item menus, and what is left alone when parts are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CImWidget.h"
#include "CLayerBase.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK3TextEdit.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxPanel.h"
#include "CTextList.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "PodPaneTestSupport.h"
#include "ToolboxTestSupport.h"

namespace toolboxpaneltest
{
using P = CQK4ToolboxPanel;

int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString Text(const std::string& ascii)
{
    std::u16string units(ascii.begin(), ascii.end());
    return gCString(units.c_str());
}

std::string Ascii(const gCString& text)
{
    return std::string(text.Ascii());
}

// A toolbox object of a kind, named by the test, that counts what the
// panel asks of it.
class CObjectDouble : public CQK4ToolboxObject
{
public:
    CObjectDouble(int32_t kind, const std::string& name)
    {
        m_nType = kind;
        m_csName = Text(name);
    }
    long ManagedByToolbox() override { return 1; }
    long LocalMatches(CQK4ToolboxObject*) override { return 0; }
    long RenderUserObject(CImWidget*, long) override
    {
        ++m_nRendered;
        return 0;
    }
    long ActivateUserObject() override
    {
        ++m_nActivated;
        return 0;
    }
    int m_nRendered = 0;
    int m_nActivated = 0;
};

// The painting: its layers (by index and unique id), their thumbnails, the
// active one and the painting's size; colours set are kept.
class CPaintingBackbone : public toolboxtest::CLayerBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgGetProjectInfo && value && !flag)
        {
            *reinterpret_cast<CProjectInfo**>(value) = &m_Project;
            return 0;
        }
        if (id == msgSetCurrentColour && value && flag)
        {
            const auto* rgb = reinterpret_cast<const float*>(value);
            m_aColours.push_back({rgb[0], rgb[1], rgb[2]});
            return 0;
        }
        return toolboxtest::CLayerBackbone::ProcessData(id, data, value, flag);
    }
    CProjectInfo m_Project{800, 400, nullptr};
    std::vector<std::vector<float>> m_aColours;
};

// Keeps how swatches show, as the UI manager keeps it: set with flag 1,
// asked with flag 0.
class CModeKeeper : public gCCmdTarget
{
public:
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        auto* at = reinterpret_cast<int32_t*>(intptr_t(value));
        if (id == msgSwatchDisplayMode && at)
        {
            if (flag)
                m_nMode = *at;
            else
                *at = m_nMode;
        }
        return 0;
    }
    int32_t m_nMode = 0;
};

class CToolboxPanelTest : public podpanetest::CBuiltPaneFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(podpanetest::CBuiltPaneFixture::SetUp());
        backbone.m_pForward = &painting;
        toolUI.m_pForward = &m_Mode;
        auto made = std::make_unique<CQK4Toolbox>();
        box = made.get();
        toolUI.AdoptManager(CQK4ToolboxFace::kManagerKey, std::move(made));
        auto swatches = std::make_unique<CQK3SwatchManager>();
        m_pSwatches = swatches.get();
        toolUI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, std::move(swatches));
    }
    void TearDown() override
    {
        app.m_aKeysDown.clear();
        podpanetest::CBuiltPaneFixture::TearDown();
    }

    P& Pane()
    {
        if (!m_pPane)
        {
            m_pPane = MakePane<P>();
            EXPECT_NE(m_pPane, nullptr);
            EXPECT_EQ(m_pPane->Show(0, 0, 0, &target), 0);
            EXPECT_TRUE(m_pPane->Visible());
        }
        return *m_pPane;
    }
    CObjectDouble* Add(int32_t kind, const std::string& name)
    {
        auto* object = new CObjectDouble(kind, name);
        EXPECT_EQ(box->AddUserObject(object, 0, 1), 0);
        return object;
    }
    CQK4ToolboxLayer* AddLayerObject(long index)
    {
        auto* object = new CQK4ToolboxLayer;
        object->m_nLayerUID = uint32_t(painting.m_aLayers[size_t(index)]->m_nLayerUID);
        EXPECT_EQ(box->AddUserObject(object, 0, 1), 0);
        return object;
    }
    // The blocks' kinds from the top.
    std::vector<long> Blocks()
    {
        std::vector<long> kinds;
        for (long k = 0; k < Pane().m_aBlocks.GetSize(); ++k)
            kinds.push_back(P::KindOf(Pane().m_aBlocks[k]));
        return kinds;
    }
    // The names of a block's items from the top.
    std::vector<std::string> Items(long kind)
    {
        std::vector<std::string> names;
        CWidget* block = Pane().GetBlockForType(kind, 0);
        CWidget* contents = block ? block->FindByID(P::kBlockContentID) : nullptr;
        long lastTop = -1;
        for (long k = 0; contents && k < contents->ChildCount(); ++k)
        {
            CWidget* item = contents->Child(k);
            EXPECT_GT(item->ClientRect().top, lastTop); // stacked downwards
            lastTop = item->ClientRect().top;
            auto* name = dynamic_cast<CTxWidget*>(item->FindByID(P::kNameID));
            names.push_back(name ? Ascii(name->String()) : "(no name)");
        }
        return names;
    }
    CWidget* Item(const CQK4ToolboxObject* object) { return Pane().GetBaseForItemUID(long(object->m_nUID)); }
    CTxWidget* NameOf(const CQK4ToolboxObject* object)
    {
        CWidget* item = Item(object);
        return item ? dynamic_cast<CTxWidget*>(item->FindByID(P::kNameID)) : nullptr;
    }
    CQK2Control* Header(long kind)
    {
        for (long k = 0; k < Pane().ControlCount(); ++k)
            if (Pane().ControlAt(k)->ID() == P::kHeaderID && P::KindOf(Pane().ControlAt(k)->Root()) == kind)
                return Pane().ControlAt(k);
        return nullptr;
    }
    long Headers()
    {
        long n = 0;
        for (long k = 0; k < Pane().ControlCount(); ++k)
            n += Pane().ControlAt(k)->ID() == P::kHeaderID ? 1 : 0;
        return n;
    }
    CQK2Control* Control(const CQK4ToolboxObject* object) { return Pane().ItemControlForUID(long(object->m_nUID)); }
    void Click(CQK2Control* control)
    {
        ASSERT_NE(control, nullptr);
        gCPoint at(2, 2);
        (void)Pane().ProcessData(msgControlClicked, control, At(&at), 1);
    }
    void RightClick(CQK2Control* control)
    {
        ASSERT_NE(control, nullptr);
        gCPoint at(2, 2);
        (void)Pane().ProcessData(msgControlRightClicked, control, At(&at), 1);
    }
    void Choose(long menu, uint32_t entry)
    {
        (void)Pane().ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(menu)), int64_t(entry), 1);
    }
    // Swatches.
    void Names(bool shown)
    {
        int32_t mode = shown ? 1 : 0;
        (void)gCCmdTarget::SetUIDataStatic(msgSwatchDisplayMode, &toolUI, At(&mode));
    }
    int32_t AddSwatch(uint32_t colour, const std::string& name)
    {
        int32_t uid = -1;
        EXPECT_EQ(m_pSwatches->AddSwatch(1, CPixel(colour), Text(name), 1, &uid), 0);
        return uid;
    }
    CWidget* Swatch(long uid)
    {
        CQK2Control* control = Pane().WidgetForSwatchByUID(uid);
        return control ? control->Root() : nullptr;
    }
    CWidget* Plus()
    {
        CWidget* block = Pane().GetBlockForType(P::kSwatchKind, 0);
        auto* plus = block ? dynamic_cast<CQK2Control*>(block->GetUserObject(P::kObjectPlus)) : nullptr;
        return plus ? plus->Root() : nullptr;
    }
    static gCPoint Place(CWidget* widget)
    {
        return widget ? gCPoint(widget->ClientRect().left, widget->ClientRect().top) : gCPoint(-1, -1);
    }
    std::string SwatchName(long uid)
    {
        CQK3SwatchInfo* swatch = m_pSwatches->SwatchByUID(uid);
        return swatch ? Ascii(swatch->m_csName) : "(gone)";
    }
    void Key(uint32_t key)
    {
        CWidget* handled = nullptr;
        (void)backdrop->PassKeyDown(handled, key);
    }
    CTxEdWidget* Editor() { return Pane().m_pNameEdit ? Pane().m_pNameEdit->TextEdit() : nullptr; }
    std::string Placeholder() const { return Ascii(m_Strings.GetString(P::kUnnamedText, 0)); }

    CPaintingBackbone painting;
    CModeKeeper m_Mode;
    CQK4Toolbox* box = nullptr;
    CQK3SwatchManager* m_pSwatches = nullptr;
    P* m_pPane = nullptr;
};

// --- Blocks and items ---

// Blocks sort by their titles (COLOUR PICKER, LAYERS, PRESETS, TRACING
// IMAGE); a second object of a kind goes to the bottom of its block; the
// last item's removal takes its block; a folded block opens for a new item.
// The frame strip names the pane, from the shipped texts.
TEST_F(CToolboxPanelTest, ThePaneIsTitledToolbox)
{
    auto* title = dynamic_cast<CTxWidget*>(Pane().Root()->FindByID(P::kTitleTextID));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(Ascii(title->String()), "Toolbox");
    EXPECT_EQ(title->Visible(), 1);
}

TEST_F(CToolboxPanelTest, BlocksFollowKindsInTitleOrder)
{
    painting.AddLayer(u"Ground");
    Pane();
    CObjectDouble* first = Add(CQK4ToolboxObject::kPreset, "Ink");
    EXPECT_EQ(Blocks(), (std::vector<long>{0}));
    CObjectDouble* tracing = Add(CQK4ToolboxObject::kTracing, "Trace");
    (void)AddLayerObject(0);
    CObjectDouble* picker = Add(CQK4ToolboxObject::kPicker, "Wheel");
    (void)Add(CQK4ToolboxObject::kPreset, "Chalk");
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 2, 0, 5}));
    EXPECT_EQ(Items(0), (std::vector<std::string>{"Ink", "Chalk"}));
    EXPECT_EQ(Items(2), (std::vector<std::string>{"Ground"}));
    // The blocks stand one below the other, a pixel apart.
    for (long k = 1; k < Pane().m_aBlocks.GetSize(); ++k)
    {
        CWidget* above = Pane().m_aBlocks[k - 1];
        EXPECT_EQ(Pane().m_aBlocks[k]->ClientRect().top, above->ClientRect().top + above->Height() + 1);
    }
    auto* title = dynamic_cast<CTxWidget*>(Pane().GetBlockForType(5, 0)->FindByID(P::kTitleID));
    EXPECT_EQ(Ascii(title->String()), "TRACING IMAGE");

    EXPECT_EQ(box->RemoveUserObject(tracing->m_nUID, 1), 0);
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 2, 0}));
    EXPECT_EQ(box->RemoveUserObject(first->m_nUID, 1), 0);
    EXPECT_EQ(Items(0), (std::vector<std::string>{"Chalk"}));

    // Folded, the block keeps to its header; a new item opens it.
    CWidget* pickers = Pane().GetBlockForType(6, 0);
    CWidget* header = pickers->FindByID(P::kHeaderID);
    Click(Header(6));
    EXPECT_EQ(pickers->GetUserData(P::kDataCollapsed), 1u);
    EXPECT_EQ(pickers->Height(), header->Height());
    (void)Add(CQK4ToolboxObject::kPicker, "Swatch Book");
    EXPECT_EQ(pickers->GetUserData(P::kDataCollapsed), 0u);
    EXPECT_EQ(Items(6), (std::vector<std::string>{"Wheel", "Swatch Book"}));
    EXPECT_GT(pickers->Height(), header->Height());
    EXPECT_EQ(picker->m_nRendered, 1);
}

// Hidden, the panel still follows the toolbox's messages; shown again, it is
// built afresh in the toolbox's order, blocks sorted, names read anew.
TEST_F(CToolboxPanelTest, ShowingRebuildsInTheToolboxOrder)
{
    CObjectDouble* a = Add(CQK4ToolboxObject::kTracing, "A");
    CObjectDouble* b = Add(CQK4ToolboxObject::kPreset, "B");
    CObjectDouble* c = Add(CQK4ToolboxObject::kPreset, "C");
    EXPECT_EQ(Blocks(), (std::vector<long>{0, 5}));
    EXPECT_EQ(Pane().Hide(0, 0, 0), 0);
    EXPECT_EQ(box->RemoveUserObject(a->m_nUID, 1), 0);
    EXPECT_EQ(Pane().m_aItemControls.GetSize(), 2);
    (void)Add(CQK4ToolboxObject::kPicker, "D");
    b->m_csName = Text("Renamed quietly");
    EXPECT_EQ(Pane().Show(0, 0, 0, &target), 0);
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 0}));
    EXPECT_EQ(Items(0), (std::vector<std::string>{"Renamed quietly", "C"}));
    EXPECT_EQ(Items(6), (std::vector<std::string>{"D"}));
    EXPECT_EQ(Pane().m_aItemControls.GetSize(), 3);
    EXPECT_EQ(Headers(), 2);
    EXPECT_EQ(c->m_nRendered, 2);
}

// Layer pictures fit the painting into 30 x 30, keeping its proportions,
// and follow a new painting's size.
TEST_F(CToolboxPanelTest, LayerPicturesFitThePainting)
{
    painting.AddLayer(u"Ground");
    painting.AddLayer(u"Figure");
    Pane();
    CQK4ToolboxLayer* ground = AddLayerObject(0);
    CQK4ToolboxLayer* figure = AddLayerObject(1);
    const struct
    {
        int32_t width, height;
        long pictureWidth, pictureHeight;
    } cases[] = {{300, 600, 15, 30}, {800, 400, 30, 15}, {64, 64, 30, 30}, {2000, 200, 30, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CProjectInfo info(c.width, c.height, nullptr);
        painting.m_aPreviewed.clear();
        (void)gCCmdTarget::SetUIDataStatic(msgCreateProject, nullptr, At(&info));
        for (CQK4ToolboxObject* object : {static_cast<CQK4ToolboxObject*>(ground), static_cast<CQK4ToolboxObject*>(figure)})
        {
            auto* picture = dynamic_cast<CImWidget*>(Item(object)->FindByID(P::kPictureID));
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->Width(), c.pictureWidth);
            EXPECT_EQ(picture->Height(), c.pictureHeight);
            ASSERT_NE(picture->Image(), nullptr);
            EXPECT_EQ(picture->Image()->GetWidth(), c.pictureWidth);
        }
        // Both were drawn at their new size (and the active one once more).
        EXPECT_EQ(std::set<int32_t>(painting.m_aPreviewed.begin(), painting.m_aPreviewed.end()),
                  (std::set<int32_t>{0, 1}));
    }
    // The active layer's item is the one of the active layer's unique id.
    painting.m_nActive = 1;
    (void)gCCmdTarget::SetUIDataStatic(msgActiveLayerChanged, nullptr, 1);
    EXPECT_EQ(Pane().m_pActiveLayerItem, Control(figure));
}

// A long name shrinks a point at a time, measured with the shipped font,
// never below 10 points nor by more than six; smaller names sit lower.
TEST_F(CToolboxPanelTest, LongNamesShrinkToTenPointsAtMost)
{
    const struct
    {
        const char* name;
        bool shrinks;
    } cases[] = {
        {"Ink", false},
        {"A somewhat long name", true},
        {"A name far too long for any item of the panel at any size", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CObjectDouble* object = Add(CQK4ToolboxObject::kPreset, c.name);
        CTxWidget* name = NameOf(object);
        ASSERT_NE(name, nullptr);
        const long room = long(Item(object)->Width()) - P::kItemNameRightSpace;
        const float size = name->FontPointHeight();
        EXPECT_EQ(Ascii(name->String()), c.name);
        EXPECT_GE(size, 10.0f);
        EXPECT_GE(size, 14.0f - 6.0f);
        EXPECT_EQ(size < 14.0f, c.shrinks);
        const long top = name->ClientRect().top;
        const long width = name->Width();
        // It fits, unless it stopped at 10 points.
        if (size > 10.0f)
        {
            EXPECT_LE(width, room);
        }
        // A point larger would not have fitted.
        if (size < 14.0f)
        {
            (void)name->SetFontPointHeight(size + 1.0f, 1, 0);
            EXPECT_GT(long(name->Width()), room);
        }
        const long expectedTop = size == 14.0f ? 10 : size <= 10.0f ? 15 : size <= 12.0f ? 13 : 12;
        EXPECT_EQ(top, expectedTop);
    }
    // The longest name ends exactly at 10 points.
    CObjectDouble* longest = Add(CQK4ToolboxObject::kPreset, cases[2].name);
    EXPECT_EQ(NameOf(longest)->FontPointHeight(), 10.0f);
    // Renamed short, it is back at full size.
    longest->m_csName = Text("Ink");
    EXPECT_EQ(Pane().UpdateObjectName(long(longest->m_nUID), 1, nullptr, nullptr), 0);
    EXPECT_EQ(NameOf(longest)->FontPointHeight(), 14.0f);
}

// Between the two load messages nothing the toolbox announces redraws the
// window; the end redraws it once.
TEST_F(CToolboxPanelTest, AToolboxLoadRedrawsOnceAtTheEnd)
{
    Pane();
    CObjectDouble* kept = Add(CQK4ToolboxObject::kPreset, "Kept");
    (void)backdrop->RedrawNoShow();
    const long before = backdrop->RenderCycle();
    (void)gCCmdTarget::SetUIDataStatic(msgToolboxLoading, box, 0);
    CObjectDouble* added = Add(CQK4ToolboxObject::kPicker, "Added");
    (void)Add(CQK4ToolboxObject::kTracing, "Traced");
    kept->m_csName = Text("Renamed");
    (void)gCCmdTarget::SetUIDataStatic(msgToolboxObjectRenamed, box, int64_t(kept->m_nUID));
    EXPECT_EQ(box->PinToBoard(added, -1), 0);
    EXPECT_EQ(box->RemoveUserObject(kept->m_nUID, 1), 0);
    (void)gCCmdTarget::SetUIDataStatic(msgToolboxContentChanged, box, 0);
    EXPECT_EQ(backdrop->RenderCycle(), before);
    EXPECT_FALSE(backdrop->RedrawPrevented());
    (void)gCCmdTarget::SetUIDataStatic(msgToolboxLoading, box, 1);
    EXPECT_EQ(backdrop->RenderCycle(), before + 1);
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 5}));
    // Outside a load every change shows at once.
    (void)Add(CQK4ToolboxObject::kPreset, "Later");
    EXPECT_GT(backdrop->RenderCycle(), before + 1);
}

// --- Clicks and menus ---

// A click activates; the pin button pins and unpins; Alt-click removes the
// object from the toolbox and the pinboard, the layer staying in the
// painting.
TEST_F(CToolboxPanelTest, ClicksActivatePinAndRemove)
{
    painting.AddLayer(u"Ground");
    CObjectDouble* preset = Add(CQK4ToolboxObject::kPreset, "Ink");
    CQK4ToolboxLayer* layer = AddLayerObject(0);
    Click(Control(preset));
    EXPECT_EQ(preset->m_nActivated, 1);

    auto* pin = dynamic_cast<CQK2Control*>(Item(layer)->GetUserObject(P::kObjectPin));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(Ascii(pin->m_csTip), Ascii(m_Strings.GetString(P::kPinTipText, 0)));
    Click(pin);
    EXPECT_TRUE(box->IsOnPinboard(layer));
    auto* indicator = dynamic_cast<CImWidget*>(Item(layer)->FindByID(P::kPinIndicatorID));
    EXPECT_EQ(indicator->ImageIndex(), 1);
    EXPECT_EQ(pin->m_nLockState, 1);
    Click(pin);
    EXPECT_FALSE(box->IsOnPinboard(layer));
    EXPECT_EQ(indicator->ImageIndex(), 0);
    Click(pin);

    app.m_aKeysDown = {CAppBase::kKeyOption};
    const uint32_t uid = layer->m_nUID;
    Click(Control(layer));
    EXPECT_EQ(box->GetUserObjectWithID(uid), nullptr);
    EXPECT_EQ(box->PinnedCount(), 0);
    EXPECT_EQ(painting.m_aLayers.size(), 1u);
    EXPECT_EQ(Pane().GetBlockForType(CQK4ToolboxObject::kLayer, 0), nullptr);
    EXPECT_EQ(preset->m_nActivated, 1);
}

// The layer item's menu: pin ticked for a pinned object, "Add Layer to
// Toolbox" greyed, the entries put in front once; its choices find the
// object again by id.
TEST_F(CToolboxPanelTest, TheLayerItemMenuGreysAddAndTicksThePin)
{
    painting.AddLayer(u"Ground");
    CTextList layerMenu, layerEntries;
    ASSERT_EQ(layerMenu.Add(gCString(u"-"), int32_t(P::kSeparator)), 0);
    ASSERT_EQ(layerEntries.Add(gCString(u"Add Layer to Toolbox"), int32_t(P::kItemAddLayer)), 0);
    menus.m_aLists[P::kLayerMenu] = &layerMenu;
    menus.m_aLists[CQK4ToolboxLayer::kLayerMenuList] = &layerEntries;
    CQK4ToolboxLayer* layer = AddLayerObject(0);
    EXPECT_EQ(box->PinToBoard(layer, -1), 0);
    for (int opening = 0; opening < 2; ++opening)
    {
        RightClick(Control(layer));
        ASSERT_FALSE(menus.m_aPopups.empty());
        const CQK3MenuInfo& info = menus.m_aPopups.back().m_Info;
        EXPECT_EQ(info.m_nTextListID, P::kLayerMenu);
        EXPECT_EQ(std::count(info.m_aTicked.begin(), info.m_aTicked.end(), P::kItemPin), 1);
        EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemAddLayer), 1);
        EXPECT_EQ(menus.GetCustomData(P::kKeyObject)->m_nValue, int64_t(layer->m_nUID));
        EXPECT_EQ(menus.GetCustomData(P::kKeyTarget)->m_nValue, 0);
        std::vector<int32_t> ids;
        for (long k = 0; k < layerMenu.GetCount(); ++k)
            ids.push_back(layerMenu.ID(k));
        EXPECT_EQ(ids, (std::vector<int32_t>{int32_t(P::kItemPin), int32_t(P::kItemRemove), int32_t(P::kSeparator),
                                             int32_t(P::kItemAddLayer)}));
    }
    Choose(P::kLayerMenu, P::kItemPin);
    EXPECT_FALSE(box->IsOnPinboard(layer));
    const uint32_t uid = layer->m_nUID;
    Choose(P::kLayerMenu, P::kItemRemove);
    EXPECT_EQ(box->GetUserObjectWithID(uid), nullptr);
    EXPECT_EQ(Pane().m_aItemControls.GetSize(), 0);
    // A layer that has gone opens no menu.
    CQK4ToolboxLayer* orphan = AddLayerObject(0);
    painting.m_aLayers.clear();
    const size_t shown = menus.m_aPopups.size();
    RightClick(Control(orphan));
    EXPECT_EQ(menus.m_aPopups.size(), shown);
}

// A menu whose object, and the layer it stands for, go while it is open:
// the choice that comes back finds neither and touches nothing (the
// sanitized build would catch a freed object being used).
class CDeletingMenus : public CFakeMenuManager
{
public:
    long DoPopupMenu(CQK3MenuInfo* info, gCCmdTarget* target) override
    {
        (void)CFakeMenuManager::DoPopupMenu(info, target);
        if (m_fnWhileOpen)
            m_fnWhileOpen();
        for (uint32_t entry : m_aChoices)
            (void)target->ProcessData(msgPopupMenuChoice, reinterpret_cast<const void*>(intptr_t(info->m_nMenuID)),
                                      int64_t(entry), 1);
        return 0;
    }
    std::function<void()> m_fnWhileOpen;
    std::vector<uint32_t> m_aChoices;
};

TEST_F(CToolboxPanelTest, AnObjectDeletedWhileItsMenuIsOpenIsNotUsed)
{
    CDeletingMenus deleting;
    toolUI.m_pMenuManager = &deleting;
    painting.AddLayer(u"Ground");
    CTextList layerMenu;
    ASSERT_EQ(layerMenu.Add(gCString(u"-"), int32_t(P::kSeparator)), 0);
    deleting.m_aLists[P::kLayerMenu] = &layerMenu;
    struct Case
    {
        bool layer;
        uint32_t entry;
    };
    for (const Case& c : {Case{true, P::kItemPin}, Case{true, P::kItemRemove}, Case{false, P::kItemPin},
                          Case{false, P::kItemRemove}})
    {
        SCOPED_TRACE(std::to_string(c.entry) + (c.layer ? " layer" : " preset"));
        CQK4ToolboxObject* object = c.layer ? static_cast<CQK4ToolboxObject*>(AddLayerObject(0))
                                            : static_cast<CQK4ToolboxObject*>(Add(CQK4ToolboxObject::kPreset, "Ink"));
        const uint32_t uid = object->m_nUID;
        deleting.m_fnWhileOpen = [&]() { EXPECT_EQ(box->RemoveUserObject(uid, 1), 0); };
        deleting.m_aChoices = {c.entry};
        RightClick(Control(object));
        EXPECT_EQ(box->GetUserObjectWithID(uid), nullptr);
        EXPECT_EQ(box->PinnedCount(), 0);
        EXPECT_EQ(Pane().m_aItemControls.GetSize(), 0);
    }
    toolUI.m_pMenuManager = &menus;
}

// --- Swatches ---

// Without names nine swatches fill a row of eight and one, the plus widget
// after them; with names they form a column, the plus widget last.
TEST_F(CToolboxPanelTest, SwatchesFormAGridOrAColumn)
{
    Pane();
    std::vector<int32_t> uids;
    for (int k = 0; k < 9; ++k)
        uids.push_back(AddSwatch(0xFF000000u + uint32_t(k) * 0x102030u, "Swatch " + std::to_string(k)));
    ASSERT_EQ(Pane().m_aSwatchControls.GetSize(), 9);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Place(Swatch(uids[size_t(k)])), gCPoint(4 + 22 * k, 4));
    EXPECT_EQ(Place(Swatch(uids[8])), gCPoint(4, 26));
    EXPECT_EQ(Place(Plus()), gCPoint(26, 26));
    EXPECT_EQ(Swatch(uids[0])->Width(), 22);
    EXPECT_EQ(Ascii(Pane().WidgetForSwatchByUID(uids[3])->m_csTip), "Swatch 3");
    CWidget* contents = Pane().GetBlockForType(P::kSwatchKind, 0)->FindByID(P::kBlockContentID);
    EXPECT_EQ(contents->Height(), 51);

    Names(true);
    for (size_t k = 0; k < uids.size(); ++k)
    {
        EXPECT_EQ(Place(Swatch(uids[k])), gCPoint(0, 1 + 31 * long(k)));
        EXPECT_TRUE(Pane().WidgetForSwatchByUID(uids[k])->m_csTip.IsEmpty());
    }
    // The block was built again for the new look.
    contents = Pane().GetBlockForType(P::kSwatchKind, 0)->FindByID(P::kBlockContentID);
    ASSERT_NE(Plus(), nullptr);
    EXPECT_EQ(Place(Plus()), gCPoint(0, 1 + 31 * 9));
    EXPECT_EQ(Plus()->Width(), contents->Width());
}

// Renaming in place: an empty name stores "%%" and shows the placeholder
// faintly; Escape keeps the old name; a press elsewhere keeps the typed one,
// a pasted line break as a space;
// a refusal of the swatch manager keeps the old name and closes the editor.
TEST_F(CToolboxPanelTest, RenamingASwatchInPlace)
{
    Names(true);
    const int32_t uid = AddSwatch(0xFF336699u, "Sea");
    ASSERT_NE(Editor(), nullptr);
    struct Case
    {
        std::string typed;
        uint32_t end;
        std::string stored;
    };
    // A pasted line break reads as a space.
    for (const Case& c : {Case{"", 13, "%%"}, Case{"Bay", 27, "%%"}, Case{"Bay", 0, "Bay"}, Case{"Cove", 3, "Cove"},
                          Case{"Pool\nside", 13, "Pool side"}})
    {
        SCOPED_TRACE(c.typed + " " + std::to_string(c.end));
        ASSERT_EQ(Pane().ShowEditForSwatch(uid, 1), 0);
        EXPECT_TRUE(Pane().NameEditOpen());
        EXPECT_EQ(menus.m_nDisabled, menus.m_nEnabled + 1);
        (void)Editor()->SetText(Text(c.typed), 1, 0);
        if (c.end)
            Key(c.end);
        else
            (void)P::EditMessage(&Pane(), Editor(), msgUnclaimedButtonDownL, nullptr, 0);
        EXPECT_FALSE(Pane().NameEditOpen());
        EXPECT_EQ(menus.m_nDisabled, menus.m_nEnabled);
        EXPECT_EQ(SwatchName(uid), c.stored);
    }
    // The unnamed swatch shows the placeholder, faint.
    ASSERT_EQ(m_pSwatches->SetSwatchData(uid, nullptr, Text("%%")), 0);
    (void)gCCmdTarget::SetUIDataStatic(msgSwatchAdded, m_pSwatches, uid);
    auto* label = dynamic_cast<CTxWidget*>(Swatch(uid)->FindByID(P::kLabelID));
    EXPECT_EQ(Ascii(label->String()), Placeholder());
    EXPECT_EQ(label->Opacity(), P::kUnnamedOpacity);

    // The swatch gone while its name is typed: the old state stays and the
    // editor closes, answering the manager's refusal.
    ASSERT_EQ(Pane().ShowEditForSwatch(uid, 1), 0);
    (void)Editor()->SetText(Text("Lost"), 1, 0);
    auto* swatch = m_pSwatches->SwatchByUID(uid);
    const int32_t realUID = swatch->m_nUID;
    swatch->m_nUID = realUID + 1000; // the manager no longer finds it
    EXPECT_NE(Pane().HideNameEdit(1, 1), 0);
    swatch->m_nUID = realUID;
    EXPECT_FALSE(Pane().NameEditOpen());
    EXPECT_EQ(SwatchName(uid), "%%");
}

// The last swatch's removal takes the swatch block; a swatch added to the
// empty set brings it back, in its place by title.
TEST_F(CToolboxPanelTest, TheSwatchBlockComesAndGoesWithItsSwatches)
{
    (void)Add(CQK4ToolboxObject::kPreset, "Ink");
    (void)Add(CQK4ToolboxObject::kPicker, "Wheel");
    const int32_t uid = AddSwatch(0xFF112233u, "Only");
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 1, 0}));
    ASSERT_EQ(m_pSwatches->RemoveSwatch(uid, -1, 1), 0);
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 0}));
    (void)AddSwatch(0xFF445566u, "Again");
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 1, 0}));
    // A whole set replaced goes the same way.
    ASSERT_EQ(m_pSwatches->RemoveSwatch(-1, 1, 1), 0);
    EXPECT_EQ(Blocks(), (std::vector<long>{6, 0}));
}

// A click takes the swatch's colour; a colourless swatch does nothing;
// Alt-click deletes it; the plus widget adds the current colour through the
// command, the panel as its target.
TEST_F(CToolboxPanelTest, SwatchClicks)
{
    const int32_t red = AddSwatch(0xFFFF0000u, "Red");
    const int32_t none = AddSwatch(CQK3SwatchInfo::kNoColour, "None");
    Click(Pane().WidgetForSwatchByUID(red));
    ASSERT_EQ(painting.m_aColours.size(), 1u);
    EXPECT_EQ(painting.m_aColours[0], (std::vector<float>{1.0f, 0.0f, 0.0f}));
    Click(Pane().WidgetForSwatchByUID(none));
    EXPECT_EQ(painting.m_aColours.size(), 1u);
    CWidget* block = Pane().GetBlockForType(P::kSwatchKind, 0);
    Click(dynamic_cast<CQK2Control*>(block->GetUserObject(P::kObjectPlus)));
    ASSERT_FALSE(toolUI.m_aCommands.empty());
    EXPECT_EQ(toolUI.m_aCommands.back().m_nId, long(P::kCmdAddLocalSwatch));
    EXPECT_EQ(toolUI.m_aCommands.back().m_pTarget, static_cast<gCCmdTarget*>(&Pane()));
    app.m_aKeysDown = {CAppBase::kKeyOption};
    Click(Pane().WidgetForSwatchByUID(red));
    EXPECT_EQ(m_pSwatches->SwatchByUID(red), nullptr);
}

// A swatch's menu: renaming greyed without names, the pin ticked while the
// swatch is on the workbench; its entries pin and unpin, rename and delete
// the swatch the menu names.
TEST_F(CToolboxPanelTest, TheSwatchMenuPinsRenamesAndDeletes)
{
    // A painting swatch added goes on the workbench at once.
    const int32_t uid = AddSwatch(0xFF224466u, "Dusk");
    ASSERT_EQ(box->IsSwatchOnBoard(uid), 1);
    RightClick(Pane().WidgetForSwatchByUID(uid));
    ASSERT_FALSE(menus.m_aPopups.empty());
    CQK3MenuInfo info = menus.m_aPopups.back().m_Info;
    EXPECT_EQ(info.m_nTextListID, P::kSwatchMenuList);
    EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemRenameSwatch), 1);
    EXPECT_EQ(std::count(info.m_aTicked.begin(), info.m_aTicked.end(), P::kItemPin), 1);
    Choose(P::kSwatchMenuList, P::kItemPin);
    EXPECT_EQ(box->IsSwatchOnBoard(uid), 0);
    Names(true);
    RightClick(Pane().WidgetForSwatchByUID(uid));
    info = menus.m_aPopups.back().m_Info;
    EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemRenameSwatch), 0);
    EXPECT_EQ(std::count(info.m_aTicked.begin(), info.m_aTicked.end(), P::kItemPin), 0);
    Choose(P::kSwatchMenuList, P::kItemPin);
    EXPECT_EQ(box->IsSwatchOnBoard(uid), 1);
    Choose(P::kSwatchMenuList, P::kItemRenameSwatch);
    EXPECT_TRUE(Pane().NameEditOpen());
    EXPECT_EQ(Pane().EditedSwatch(), uid);
    Key(27);
    Choose(P::kSwatchMenuList, P::kItemDeleteSwatch);
    EXPECT_EQ(m_pSwatches->SwatchByUID(uid), nullptr);
    EXPECT_EQ(Pane().GetBlockForType(P::kSwatchKind, 0), nullptr);
}

// The panel menu: the toolbox's commands appended once to the shared list,
// the names entry ticked while names show, opening and folding every block
// (greyed without blocks).
TEST_F(CToolboxPanelTest, ThePanelMenuFoldsEveryBlockAndCarriesTheToolboxCommands)
{
    CTextList panelMenu;
    ASSERT_EQ(panelMenu.Add(gCString(u"Expand All Blocks"), int32_t(P::kItemExpandAll)), 0);
    ASSERT_EQ(panelMenu.Add(gCString(u"Collapse All Blocks"), int32_t(P::kItemCollapseAll)), 0);
    ASSERT_EQ(panelMenu.Add(gCString(u"-"), int32_t(P::kSeparator)), 0);
    menus.m_aLists[P::kPanelMenu] = &panelMenu;
    CQK2Control* button = Pane().GetControl(P::kMenuButtonID);
    ASSERT_NE(button, nullptr);
    gCPoint at(2, 2);
    (void)Pane().ProcessData(msgControlPressed, button, At(&at), 1);
    ASSERT_EQ(menus.m_aPopups.size(), 1u);
    CQK3MenuInfo info = menus.m_aPopups.back().m_Info;
    EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemExpandAll), 1);
    EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemCollapseAll), 1);
    EXPECT_EQ(panelMenu.GetCount(), 3 + 7);
    EXPECT_EQ(uint32_t(panelMenu.ID(panelMenu.GetCount() - 1)), P::kCmdSwatchesWithNames);

    (void)Add(CQK4ToolboxObject::kPreset, "Ink");
    (void)Add(CQK4ToolboxObject::kPicker, "Wheel");
    Names(true);
    (void)Pane().ProcessData(msgControlPressed, button, At(&at), 1);
    info = menus.m_aPopups.back().m_Info;
    EXPECT_EQ(panelMenu.GetCount(), 3 + 7) << "appended once";
    EXPECT_EQ(std::count(info.m_aDisabled.begin(), info.m_aDisabled.end(), P::kItemExpandAll), 0);
    EXPECT_EQ(std::count(info.m_aTicked.begin(), info.m_aTicked.end(), P::kCmdSwatchesWithNames), 1);
    Choose(P::kPanelMenu, P::kItemCollapseAll);
    for (long kind : {0L, 6L})
        EXPECT_EQ(Pane().GetBlockForType(kind, 0)->GetUserData(P::kDataCollapsed), 1u);
    Choose(P::kPanelMenu, P::kItemExpandAll);
    for (long kind : {0L, 6L})
        EXPECT_EQ(Pane().GetBlockForType(kind, 0)->GetUserData(P::kDataCollapsed), 0u);
}

// --- What is missing ---

// Without a toolbox or without the list's widgets the set-up fails; an item
// whose object has gone, or whose name text is missing, is left as it is;
// without a swatch manager the swatch operations do nothing.
TEST_F(CToolboxPanelTest, MissingPartsLeaveTheListAlone)
{
    {
        // The swatch pane's contents have no toolbox list.
        auto panel = std::make_unique<P>();
        panel->m_nContentsResource = 119001;
        EXPECT_NE(panel->SetupRoot(&target, parent, 0), 0);
        EXPECT_EQ(panel->m_pList, nullptr);
    }
    CObjectDouble* object = Add(CQK4ToolboxObject::kPreset, "Ink");
    CWidget* item = Item(object);
    ASSERT_NE(item, nullptr);
    CTxWidget* name = NameOf(object);
    (void)item->RemoveChildNoDelete(name, 0);
    EXPECT_EQ(Pane().UpdateObjectName(long(object->m_nUID), 1, nullptr, nullptr), 8);
    (void)item->AddChild(name, 0);
    // Gone without a word: the panel's updates pass it by.
    const long gone = long(object->m_nUID);
    ASSERT_EQ(box->RemoveUserObject(object->m_nUID, 0), 0);
    EXPECT_EQ(Pane().UpdateObjectName(gone, 1, nullptr, nullptr), 6);
    EXPECT_EQ(Pane().UpdateItemWorkbenchPin(-1, 1, nullptr, nullptr), 0);
    Click(Pane().ItemControlForUID(gone));
    EXPECT_EQ(Pane().m_aItemControls.GetSize(), 1);

    toolUI.AdoptManager(CQK3SwatchManagerFace::kManagerKey, nullptr);
    EXPECT_EQ(Pane().SetupSwatches(1), 0);
    EXPECT_EQ(Pane().ShowEditForSwatch(1, 1), 0);
    EXPECT_EQ(Pane().RemoveSwatchWidget(nullptr, 1, 1), 6);
    EXPECT_EQ(Pane().LayoutSwatchBlockContents(nullptr), 6);
}
} // namespace toolboxpaneltest
