// The toolbox's guide objects: the tracing image with its settings and
// thumbnail, reference panels and stencils by their unique ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CFakeReferencePanel.h"
#include "CFakeUIManager.h"
#include "CFrisketWidget.h"
#include "CHeadlessAlertService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CQK2Reference.h"
#include "CQK3ReferenceManager.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxRef.h"
#include "CQK4ToolboxStencil.h"
#include "CQK4ToolboxTracing.h"
#include "CRawImageCodec.h"
#include "CRecordingModule.h"
#include "CScopedService.h"
#include "CTempFolder.h"
#include "CTracingImageDef.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace toolboxguidestest
{
std::string Utf8(const gCString& text)
{
    return std::string(text.Ascii());
}

// The backbone as the tracing object meets it: the settings it is asked to
// load, and the current ones it answers with.
class CTracingBackbone : public CRecordingModule
{
public:
    // A set flag means load: the definition behind value is copied into m_aLoaded, so a test can
    // inspect it after the caller's own object has gone. A clear flag means query: m_Current is
    // written into the caller's definition. A null value does neither. Nothing is passed on to
    // CRecordingModule, so the base class records none of these messages.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        if (id == CQK4ToolboxTracing::kTracingDefinition)
        {
            auto* definition = reinterpret_cast<CTracingImageDef*>(value);
            if (flag && definition)
                m_aLoaded.push_back(*definition);
            else if (definition)
                *definition = m_Current;
        }
        return 0;
    }
    // Default-constructed until a test fills it in. The test that expects AddTracingImage to
    // answer 9 depends on that untouched state.
    CTracingImageDef m_Current;
    std::vector<CTracingImageDef> m_aLoaded;
};

// Wires a real CQK4Toolbox into a fake UI manager, with a recording backbone and a headless alert
// service behind it, so a test can drive the box or single guide objects and then read what was
// loaded, requested or shown. The box is owned by the UI manager; the fixture's pointer to it is
// borrowed and must not be deleted.
class CToolboxGuidesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bar splits this text in two. The part before it is put in front of a path that is
        // known, and the part after it stands in for a path that is empty; the test of the
        // vanished file checks both results.
        ASSERT_EQ(m_Strings.AddEntry(CQK4ToolboxTracing::kFileMissingText, gCString(u"Gone: |none"), gCString()), 0);
        ASSERT_EQ(m_Strings.AddEntry(CQK4ToolboxRef::kDefaultNameText, gCString(u"Untitled"), gCString()), 0);
        m_App.SetStringTable(&m_Strings);
        ui.AdoptManager(CQK4ToolboxFace::kManagerKey, std::make_unique<CQK4Toolbox>());
        box = dynamic_cast<CQK4Toolbox*>(ui.Manager(CQK4ToolboxFace::kManagerKey));
        ui.m_pReferences = &references;
    }
    // A picture file of w x h written by the tests' codec.
    gCFRef Picture(const std::string& name, int32_t w, int32_t h)
    {
        CImage image(w, h);
        CImNav nav(&image);
        // Opaque pixels whose low bits vary with the position. The largest picture here, 1000 x
        // 500, reaches 999 * 3 + 499 = 3496, which spills from blue into green but stays far below
        // the alpha byte.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                nav.Row(y)[x] = CPixel(0xFF000000u | uint32_t(x * 3 + y));
        gCFRef ref(folder.Path(name));
        gCFile file;
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one. The file is closed before its reference is
        // handed out, so the callers open a finished picture.
        EXPECT_EQ(file.Open(&ref, 2), 0);
        EXPECT_EQ(CImageEncoderFace::Write(file, &image, gCString(u"PNG"), CImageEncoderFace::m_sDefaultParams), 0);
        EXPECT_EQ(file.Close(), 0);
        return ref;
    }
    std::unique_ptr<CQK4ToolboxTracing> Tracing(gCFRef& file, int32_t fitMode, float opacity)
    {
        auto tracing = std::make_unique<CQK4ToolboxTracing>();
        // The source file is set first and the two settings after it, so they hold whatever
        // SetSourceFile does to the definition. The other settings stay as that call leaves them.
        EXPECT_EQ(tracing->SetSourceFile(&file), 0);
        tracing->Definition()->m_nFitMode = fitMode;
        tracing->Definition()->m_rOpacity = opacity;
        return tracing;
    }
    // The object written as its data and read back as the toolbox reads it.
    std::unique_ptr<CQK4ToolboxObject> Reread(CQK4ToolboxObject& object)
    {
        gCMemFile record;
        EXPECT_EQ(object.WritePersistencyData(&record, 0), 0);
        (void)record.SetFilePos(12);
        // The object's type is passed to CreateObject separately, so the first 12 bytes of the
        // record are left out and only the rest is copied: a record of 60 bytes gives 48 bytes of
        // data. The copy leaves the position at the end, hence the rewind before reading.
        gCMemFile data;
        EXPECT_EQ(data.WriteStream(&record, 12, uint64_t(record.Length() - 12)), 0);
        (void)data.Rewind();
        return std::unique_ptr<CQK4ToolboxObject>(CQK4Toolbox::CreateObject(object.m_nType, &data));
    }

    CRawImageCodec codec;
    CAppDouble m_App;
    gCStringTable m_Strings;
    CHeadlessAlertService alerts;
    // Members are destroyed in reverse order of declaration, so each scoped registration ends
    // before the object it was given. Keep every such pair in this order, the object first.
    CScopedService<CAlertService> m_Alerts{&alerts};
    CFakeUIManager ui;
    CScopedUIModule m_UIModule{&ui};
    CTracingBackbone backbone;
    CScopedBackboneModule m_Backbone{&backbone};
    CQK3ReferenceManager references;
    CTempFolder folder;
    CQK4Toolbox* box = nullptr;
};

// --- The tracing image ---

TEST_F(CToolboxGuidesTest, TheThumbnailFitsInsideFiftyPixelsAndIsNeverEnlarged)
{
    // The longer side decides the scale. 1000 x 500 shrinks by 50 / 1000 to 50 x 25, and 60 x 300
    // by 50 / 300 to 10 x 50; 20 x 10 already fits and keeps its size.
    struct Case
    {
        int32_t w, h, thumbW, thumbH;
    } cases[] = {{1000, 500, 50, 25}, {20, 10, 20, 10}, {60, 300, 10, 50}};
    for (const Case& c : cases)
    {
        // The name is built from the width alone, so a new case needs a width of its own or it
        // would overwrite an earlier picture.
        gCFRef file = Picture("p" + std::to_string(c.w) + ".png", c.w, c.h);
        CQK4ToolboxTracing tracing;
        ASSERT_EQ(tracing.SetSourceFile(&file), 0);
        ASSERT_NE(tracing.Thumbnail(), nullptr) << c.w;
        EXPECT_EQ(tracing.Thumbnail()->GetWidth(), c.thumbW) << c.w;
        EXPECT_EQ(tracing.Thumbnail()->GetHeight(), c.thumbH) << c.w;
        EXPECT_TRUE(tracing.Definition()->m_csPath == file.FileReference());
    }
    // No picture there: the path is kept, no thumbnail.
    gCFRef missing(folder.Path("missing.png"));
    CQK4ToolboxTracing tracing;
    EXPECT_EQ(tracing.SetSourceFile(&missing), 0);
    EXPECT_EQ(tracing.Thumbnail(), nullptr);
}

TEST_F(CToolboxGuidesTest, TwoTracingObjectsOfOneFileDifferWhenASettingDiffers)
{
    gCFRef file = Picture("trace.png", 40, 20);
    auto first = Tracing(file, CTracingImageDef::kFree, 0.4f);
    struct Case
    {
        const char* what;
        void (*change)(CTracingImageDef&);
        long matches;
    } cases[] = {
        {"all equal", [](CTracingImageDef&) {}, 1},
        {"path in other case", [](CTracingImageDef& d) { d.m_csPath.ToUpper(); }, 1},
        {"visible", [](CTracingImageDef& d) { d.m_fVisible = 1; }, 0},
        {"auto trace", [](CTracingImageDef& d) { d.m_fAutoTrace = 0; }, 0},
        {"fit mode", [](CTracingImageDef& d) { d.m_nFitMode = CTracingImageDef::kTile; }, 0},
        {"opacity", [](CTracingImageDef& d) { d.m_rOpacity = 0.5f; }, 0},
        {"extra", [](CTracingImageDef& d) { d.m_rExtra = 1.0f; }, 0},
        {"scale", [](CTracingImageDef& d) { d.m_rScale = 2.0f; }, 0},
        {"offset x", [](CTracingImageDef& d) { d.m_ptOffset.x = 3; }, 0},
        {"offset y", [](CTracingImageDef& d) { d.m_ptOffset.y = -3; }, 0},
    };
    // The second object is built anew for each case, so just one setting differs at a time and a
    // failure names it. The two flag cases count on a fresh definition having visible other than 1
    // and auto trace other than 0; with other defaults the change would be none and the objects
    // would match.
    for (const Case& c : cases)
    {
        auto second = Tracing(file, CTracingImageDef::kFree, 0.4f);
        c.change(*second->Definition());
        EXPECT_EQ(first->LocalMatches(second.get()), c.matches) << c.what;
    }
    // Added to the toolbox: an equal one is a duplicate and goes.
    ASSERT_EQ(box->AddUserObject(first.release(), 0, 1), 0);
    // A duplicate is also answered with 0, so only the count tells the outcome: opacities 0.4, 0.4
    // and 0.7 leave two objects. The first object was released into the toolbox above, and its
    // pointer is null from there on.
    ASSERT_EQ(box->AddUserObject(Tracing(file, CTracingImageDef::kFree, 0.4f).release(), 0, 1), 0);
    ASSERT_EQ(box->AddUserObject(Tracing(file, CTracingImageDef::kFree, 0.7f).release(), 0, 1), 0);
    EXPECT_EQ(box->UserObjectCount(), 2);
}

// Stored and read back: the settings, the thumbnail and the file, which
// names the object and keeps it comparable with a new one.
TEST_F(CToolboxGuidesTest, ATracingObjectReadBackReloadsItsPictureWithItsSettings)
{
    gCFRef file = Picture("trace.png", 100, 40);
    auto tracing = Tracing(file, CTracingImageDef::kTile, 0.65f);
    tracing->Definition()->m_rScale = 1.5f;
    tracing->Definition()->m_ptOffset = gCPoint(12, -7);
    auto read = Reread(*tracing);
    auto* back = dynamic_cast<CQK4ToolboxTracing*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Definition()->m_nFitMode, CTracingImageDef::kTile);
    EXPECT_FLOAT_EQ(back->Definition()->m_rOpacity, 0.65f);
    EXPECT_FLOAT_EQ(back->Definition()->m_rScale, 1.5f);
    EXPECT_EQ(back->Definition()->m_ptOffset, gCPoint(12, -7));
    ASSERT_NE(back->Thumbnail(), nullptr);
    // 100 x 40 scaled by 50 / 100.
    EXPECT_EQ(back->Thumbnail()->GetWidth(), 50);
    EXPECT_EQ(back->Thumbnail()->GetHeight(), 20);
    EXPECT_EQ(Utf8(back->ObjectName()), Utf8(file.FileName()));
    EXPECT_EQ(back->LocalMatches(tracing.get()), 1);

    EXPECT_EQ(back->ActivateUserObject(), 0);
    ASSERT_EQ(backbone.m_aLoaded.size(), 1u);
    EXPECT_EQ(backbone.m_aLoaded[0].m_nFitMode, CTracingImageDef::kTile);
    EXPECT_TRUE(backbone.m_aLoaded[0].m_csPath == file.FileReference());
    EXPECT_TRUE(alerts.Shown().empty());
}

TEST_F(CToolboxGuidesTest, ATracingObjectWhoseFileHasGoneReportsItsPath)
{
    gCFRef file = Picture("gone.png", 10, 10);
    auto tracing = Tracing(file, CTracingImageDef::kInside, 0.4f);
    // Removed only after the object was made, because SetSourceFile reads the picture for the
    // thumbnail. The object therefore has a path and a thumbnail but no file, while the empty one
    // below has never had a path.
    std::filesystem::remove(folder.Native("gone.png"));
    CQK4ToolboxTracing empty;
    // Both activations answer 0 although nothing is loaded; the failure shows only in the alerts.
    for (CQK4ToolboxTracing* object : {tracing.get(), &empty})
        EXPECT_EQ(object->ActivateUserObject(), 0);
    EXPECT_TRUE(backbone.m_aLoaded.empty());
    ASSERT_EQ(alerts.Shown().size(), 2u);
    gCString words;
    GetErrorString(9, &words);
    EXPECT_EQ(Utf8(alerts.Shown()[0].message), Utf8(words) + "\nGone: " + Utf8(file.FileReference()));
    EXPECT_EQ(Utf8(alerts.Shown()[1].message), Utf8(words) + "\nGone: none");
    // Its settings and thumbnail stay.
    EXPECT_NE(tracing->Thumbnail(), nullptr);
}

TEST_F(CToolboxGuidesTest, AddingTheTracingImageTakesTheCurrentSettingsOrReportsTheirAbsence)
{
    // The backbone's current definition has no path yet, so the answer is the error code and no
    // object is added.
    EXPECT_EQ(box->AddTracingImage(), 9);
    EXPECT_EQ(box->UserObjectCount(), 0);
    gCFRef file = Picture("now.png", 30, 30);
    backbone.m_Current.m_csPath = file.FileReference();
    backbone.m_Current.m_nFitMode = CTracingImageDef::kOutside;
    backbone.m_Current.m_rOpacity = 0.9f;
    EXPECT_EQ(box->AddTracingImage(), 0);
    ASSERT_EQ(box->UserObjectCount(), 1);
    auto* tracing = dynamic_cast<CQK4ToolboxTracing*>(box->GetUserObjectByIndex(0));
    ASSERT_NE(tracing, nullptr);
    EXPECT_EQ(tracing->Definition()->m_nFitMode, CTracingImageDef::kOutside);
    EXPECT_FLOAT_EQ(tracing->Definition()->m_rOpacity, 0.9f);
    EXPECT_NE(tracing->Thumbnail(), nullptr);
}

// --- Reference panels and stencils ---

TEST_F(CToolboxGuidesTest, AReferenceObjectAttachesAfterReloadToThePanelTheManagerMaps)
{
    auto* panel = new CQK2Reference(gCString(u"Hands"));
    panel->m_nUniqueID = 41;
    ASSERT_EQ(references.m_aPanels.Add(panel), 0);
    CQK4ToolboxRef saved;
    saved.m_nReferenceUID = 41;
    EXPECT_EQ(Utf8(saved.ObjectName()), "Hands");
    // The document is opened again: its panel has a new id and remembers
    // the one it was saved with.
    panel->m_nStoredUniqueID = 41;
    panel->m_nUniqueID = 97;
    // The saved object still holds 41 and writes that. On reading, the panel whose stored id is 41
    // is found and its present id, 97, is taken over.
    auto read = Reread(saved);
    auto* back = dynamic_cast<CQK4ToolboxRef*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nReferenceUID, 97u);
    EXPECT_EQ(back->Panel(), panel);
    EXPECT_EQ(Utf8(back->ObjectName()), "Hands");
    // With no panel of that saved id it refers to nothing and is inert.
    panel->m_nStoredUniqueID = 5;
    read = Reread(saved);
    // Assigning to read destroyed the object that back pointed to, so the pointer has to be
    // fetched again.
    back = dynamic_cast<CQK4ToolboxRef*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_nReferenceUID, 0u);
    EXPECT_EQ(Utf8(back->ObjectName()), "Untitled");
    EXPECT_EQ(back->ActivateUserObject(), 0);
}

TEST_F(CToolboxGuidesTest, ARulersMenuChecksItsUnitsAndDisablesWhatRulersDoNotOffer)
{
    CFrisketWidget ruler;
    ASSERT_EQ(ruler.SetType(CFrisketWidget::kTypeRuler), 0);
    (void)ruler.SetMode(CFrisketWidget::kModeGuide, 0);
    (void)ruler.SetUnit01(CFrisketWidget::kUnitMillimetres, 0);
    (void)ruler.SetUnit23(CFrisketWidget::kUnitInches, 0);
    CQK4ToolboxStencil object;
    gCArray<long> checked, disabled;
    EXPECT_EQ(object.SetRightClickItemStates(&checked, &disabled, &ruler), 0);
    std::vector<long> ticks, greys;
    for (long k = 0; k < checked.GetSize(); ++k)
        ticks.push_back(checked[k]);
    for (long k = 0; k < disabled.GetSize(); ++k)
        greys.push_back(disabled[k]);
    // The order counts, since whole vectors are compared: the mode first, then the first and the
    // second unit. A ruler that is not visible also has the hide item ticked, ahead of these.
    std::vector<long> expected = {CQK4ToolboxStencil::kModeItems[2], CQK4ToolboxStencil::kFirstUnitItems[2],
                                  CQK4ToolboxStencil::kSecondUnitItems[1]};
    if (!ruler.Visible())
        expected.insert(expected.begin(), CQK4ToolboxStencil::kHideItem);
    EXPECT_EQ(ticks, expected);
    EXPECT_EQ(greys, (std::vector<long>{0xB2D05F62, 0xB2D05F63}));
    // A stencil that is no ruler greys nothing and has no units.
    CFrisketWidget stencil;
    // Emptied so that the ruler's two greyed items are not counted for the stencil.
    checked.RemoveAll();
    disabled.RemoveAll();
    EXPECT_EQ(object.SetRightClickItemStates(&checked, &disabled, &stencil), 0);
    EXPECT_EQ(disabled.GetSize(), 0);
}

// A stencil or panel that has gone (or no manager at all) leaves the object
// inert: no menu, the default name, nothing drawn.
TEST_F(CToolboxGuidesTest, GuideObjectsWithoutTheirGuideAreInert)
{
    CQK4ToolboxStencil stencil;
    stencil.m_nStencilUID = 12;
    CQK4ToolboxRef reference;
    reference.m_nReferenceUID = 12;
    // The vector's type is spelled out because a bare list of two different pointer types has no
    // common type to deduce.
    for (CQK4ToolboxObject* object : std::vector<CQK4ToolboxObject*>{&stencil, &reference})
    {
        CTextList menu;
        gCArray<long> checked, disabled;
        // The answer is 2 even though no item was added, so it must not be read as a sign that the
        // menu has grown.
        EXPECT_EQ(object->AppendRightClickItems(&menu, &checked, &disabled), 2);
        EXPECT_EQ(menu.GetCount(), 0);
        EXPECT_EQ(Utf8(object->ObjectName()), "Untitled");
        EXPECT_EQ(object->ActivateUserObject(), 0);
        EXPECT_EQ(object->ManagedByToolbox(), 1);
    }
    auto read = Reread(stencil);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(dynamic_cast<CQK4ToolboxStencil*>(read.get())->m_nStencilUID, 0u);
}

TEST_F(CToolboxGuidesTest, TheToolboxMakesReferenceAndStencilObjectsOfTheirIds)
{
    // No panel with id 41 exists in this test; adding does not depend on finding one.
    EXPECT_EQ(box->AddReference(41, 0), 0);
    EXPECT_EQ(box->AddStencil(7, 0), 0);
    ASSERT_EQ(box->UserObjectCount(), 2);
    EXPECT_EQ(box->GetUserObjectByIndex(0)->m_nType, CQK4ToolboxObject::kReference);
    EXPECT_EQ(box->GetUserObjectByIndex(0)->GuideUID(), 41u);
    EXPECT_EQ(box->GetUserObjectByIndex(1)->m_nType, CQK4ToolboxObject::kStencil);
    EXPECT_EQ(box->GetUserObjectByIndex(1)->GuideUID(), 7u);
    // The same one again is no new object.
    EXPECT_EQ(box->AddStencil(7, 0), 0);
    EXPECT_EQ(box->UserObjectCount(), 2);
}
// Removing one reference panel takes the toolbox objects of that panel
// only, each with the notice the toolbox panel and the workbench drop
// their entry on; none (the painting closing) takes every reference
// object. A value that is no reference panel removes nothing, and a
// stencil of the same number is no reference.
TEST_F(CToolboxGuidesTest, RemovingOneReferencePanelTakesOnlyItsObjects)
{
    auto* hands = new CQK2Reference(gCString(u"Hands"));
    ASSERT_EQ(references.m_aPanels.Add(hands), 0);
    auto* feet = new CQK2Reference(gCString(u"Feet"));
    ASSERT_EQ(references.m_aPanels.Add(feet), 0);
    // Equal ids would make the removal below unable to tell the two panels apart.
    ASSERT_NE(hands->m_nUniqueID, feet->m_nUniqueID);
    ASSERT_EQ(box->AddReference(uint32_t(hands->m_nUniqueID), 0), 0);
    ASSERT_EQ(box->AddReference(uint32_t(feet->m_nUniqueID), 0), 0);
    ASSERT_EQ(box->AddStencil(uint32_t(hands->m_nUniqueID), 0), 0);
    ASSERT_EQ(box->UserObjectCount(), 3);
    // Noted now, because the object is gone by the time the notice is checked.
    const uint32_t handsObject = box->GetUserObjectByIndex(0)->m_nUID;
    auto held = [this]() {
        std::vector<std::pair<int32_t, uint32_t>> objects;
        for (long k = 0; k < box->UserObjectCount(); ++k)
            objects.emplace_back(box->GetUserObjectByIndex(k)->m_nType, box->GetUserObjectByIndex(k)->GuideUID());
        return objects;
    };
    // The parameter type converts the panel to its face before the address becomes a number.
    // Casting a CQK2Reference pointer directly could give another address where the face is not
    // its first base.
    auto value = [](CQK3ReferencePanelFace* panel) { return int64_t(reinterpret_cast<intptr_t>(panel)); };
    const std::pair<int32_t, uint32_t> feetObject{CQK4ToolboxObject::kReference, uint32_t(feet->m_nUniqueID)};
    const std::pair<int32_t, uint32_t> stencilObject{CQK4ToolboxObject::kStencil, uint32_t(hands->m_nUniqueID)};

    // Drops the requests made while the objects were added, so that only those of the removal are
    // counted.
    ui.m_aRequests.clear();
    EXPECT_EQ(box->ProcessData(msgDeleteReference, nullptr, value(hands), 1), 0);
    EXPECT_EQ(held(), (std::vector<std::pair<int32_t, uint32_t>>{feetObject, stencilObject}));
    const auto removed = ui.RequestsOf(msgToolboxObjectRemoved);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(uint32_t(removed[0].m_nValue), handsObject);
    EXPECT_EQ(box->PinnedCount(), 2);

    CFakeReferencePanel stranger;
    EXPECT_EQ(box->ProcessData(msgDeleteReference, nullptr, value(&stranger), 1), 0);
    EXPECT_EQ(held().size(), 2u);

    EXPECT_EQ(box->ProcessData(msgCloseReferences, nullptr, 0, 1), 0);
    EXPECT_EQ(held(), (std::vector<std::pair<int32_t, uint32_t>>{stencilObject}));
}
} // namespace toolboxguidestest
