/*
 * Checks how a layer manager makes names unique, finds the nearest layer of a kind and cuts an
 * alpha map out of a layer. The tests share one fixture, which puts a recording interface and
 * backbone in place and builds stacks bottom first, straight in the manager's layer array. Answers
 * are read from return values and layer names; what the manager asks of the backbone shows in the
 * list of activated indices.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFakeCanvas.h"
#include "CFakeStickerLayer.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "MessageIds.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagernamestest
{
constexpr long P = CLayerBase::kLayerPaint;
constexpr long H = CLayerBase::kLayerGroupOpen;
constexpr long M = CLayerBase::kLayerGroupEnd;
constexpr long S = CLayerBase::kLayerSticker;

// A backbone that notes the index every activation request points at (the
// request carries the address of the index, valid only during the call).
class CActivationBackbone : public CRecordingModule
{
public:
    // The value is an address cast to an integer, so the index is copied out first; the request
    // then goes on to the recording base, which supplies the answer.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (id == msgSetActiveLayer)
            m_aActivated.push_back(*reinterpret_cast<const long*>(value));
        return CRecordingModule::ProcessData(id, data, value, flag);
    }
    std::vector<long> m_aActivated;
};

class LayerNamesTest : public testing::Test
{
protected:
    LayerNamesTest()
    {
        m_Canvas.m_nWidth = 32;
        m_Canvas.m_nHeight = 32;
        m_Manager.m_pCanvas = &m_Canvas;
    }
    // Layers of the types, bottom first, without the group walk (which
    // would move the active layer itself).
    void Build(const std::vector<long>& types)
    {
        for (long type : types)
        {
            CLayerBase* layer = CLayerFactory::MakeLayer(type);
            ASSERT_NE(layer, nullptr);
            layer->SetLayerType(type);
            ASSERT_EQ(layer->SetSize(32, 32), 0);
            ASSERT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        }
    }
    void Name(const std::vector<std::u16string>& names)
    {
        for (const std::u16string& name : names)
        {
            Build({P});
            m_Manager.m_aLayers[m_Manager.m_aLayers.GetSize() - 1]->SetLayerName(gCString(name.c_str()));
        }
    }

    // Members go in reverse order of declaration: the manager first, while both modules are still
    // installed, then each scope before the module it points at.
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CActivationBackbone m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CScopedFakeStickerMaker m_Stickers;
    CFakeCanvas m_Canvas;
    CLayerManager m_Manager;
};

std::string Text(const gCString& s)
{
    return std::string(s.Ascii());
}

// A number after a space is counted on even when nothing is taken: "Layer 3" gives 4, or 6 when 4
// and 5 are taken. For a copy, the word at the end of a longer name is matched in either case, but
// standing alone it is matched exactly, so "Copy" stays while "copy" becomes "copy Copy".
TEST_F(LayerNamesTest, UniqueNames)
{
    struct Case
    {
        const char* name;
        std::u16string base;
        long copy;
        std::vector<std::u16string> taken;
        std::u16string expected;
    } cases[] = {
        {"a free base", u"Layer", 0, {}, u"Layer"},
        {"a taken base", u"Layer", 0, {u"Layer"}, u"Layer 1"},
        {"taken and numbered", u"Layer", 0, {u"Layer", u"Layer 1"}, u"Layer 2"},
        {"a numbered base counts on", u"Layer 3", 0, {}, u"Layer 4"},
        {"past the numbers taken", u"Layer 3", 0, {u"Layer 4", u"Layer 5"}, u"Layer 6"},
        {"a lone number is a name", u"7", 0, {}, u"7"},
        {"surrounding white space goes", u" \tSky\r\n", 0, {}, u"Sky"},
        {"a number too long to count on", u"Sky 12345678901234567890", 0, {},
         u"Sky 12345678901234567890"},
        {"a word that only starts with digits", u"Sky 3b", 0, {}, u"Sky 3b"},
        {"a copy", u"Sky", 1, {}, u"Sky Copy"},
        {"a copy taken", u"Sky", 1, {u"Sky Copy"}, u"Sky Copy 1"},
        {"taken without case and white space", u"Sky", 1, {u" sky copy "}, u"Sky Copy 1"},
        {"a copy of a copy", u"Sky Copy", 1, {}, u"Sky Copy 1"},
        {"a copy of a copy in another case", u"Sky copy", 1, {}, u"Sky copy 1"},
        {"a numbered copy counts on", u"Sky Copy 4", 1, {}, u"Sky Copy 5"},
        {"a number without the copy word", u"Sky 4", 1, {}, u"Sky 4 Copy"},
        {"the copy word alone", u"Copy", 1, {}, u"Copy"},
        {"the copy word alone in another case", u"copy", 1, {}, u"copy Copy"},
        {"the copy word taken", u"Copy", 1, {u"Copy"}, u"Copy 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The array holds bare pointers, so the layers are deleted before the array drops them.
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        Name(c.taken);
        EXPECT_EQ(Text(m_Manager.CreateUniqueLayerName(gCString(c.base.c_str()), c.copy)),
                  Text(gCString(c.expected.c_str())));
    }
}

// Trimming leaves nothing of the base, and the empty name is exempt from uniqueness: it gets
// neither a number nor the copy word, though a layer already bears it.
TEST_F(LayerNamesTest, ABaseOfSpacesIsTheEmptyNameEvenWhenTaken)
{
    Name({u""});
    for (long copy : {0L, 1L})
    {
        SCOPED_TRACE(copy);
        EXPECT_TRUE(m_Manager.CreateUniqueLayerName(gCString(u"   "), copy).IsEmpty());
    }
}

TEST_F(LayerNamesTest, GroupEntriesBearNamesToo)
{
    // The end marker goes below its header. The test does not name it, yet the last check finds
    // its name taken, so it got that name when it was added.
    ASSERT_EQ(m_Manager.AddLayerNoUndo(0, M), 0);
    ASSERT_EQ(m_Manager.AddLayerNoUndo(1, H), 0);
    m_Manager.m_aLayers[1]->SetLayerName(gCString(u"Group"));
    EXPECT_EQ(Text(m_Manager.CreateUniqueLayerName(gCString(u"Group"), 0)), "Group 1");
    EXPECT_EQ(Text(m_Manager.CreateUniqueLayerName(gCString(u"</Layer group>"), 0)), "</Layer group> 1");
}

// The second header, at index 4, is numbered, while the second end marker, at index 3, keeps the
// plain marker name.
TEST_F(LayerNamesTest, ANewGroupTakesAUniqueGroupName)
{
    ASSERT_EQ(m_Manager.AddNewLayer(1, 0, P, 0, 0), 0);
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, M, 1, 0), 0);
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, H, 2, 0), 0);
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, M, 3, 0), 0);
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, H, 4, 0), 0);
    EXPECT_EQ(Text(m_Manager.m_aLayers[2]->LayerName()), "Group");
    EXPECT_EQ(Text(m_Manager.m_aLayers[4]->LayerName()), "Group 1");
    EXPECT_EQ(Text(m_Manager.m_aLayers[3]->LayerName()), "</Layer group>");
    EXPECT_TRUE(m_Manager.m_aLayers[0]->LayerName().IsEmpty()) << "new layers are unnamed";
    // The paint layer added before this switch has no name, so "Layer" is still free for the first
    // one added after it.
    m_Manager.m_fNameNewLayers = 1;
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, P, 5, 0), 0);
    ASSERT_EQ(m_Manager.AddNewLayer(0, 0, P, 6, 0), 0);
    EXPECT_EQ(Text(m_Manager.m_aLayers[5]->LayerName()), "Layer");
    EXPECT_EQ(Text(m_Manager.m_aLayers[6]->LayerName()), "Layer 1");
}

// Closest does not mean the shortest distance: the search tries the start, then everything below
// it, and only then goes up. The first case starts at 2 and passes the header to reach 0, though a
// paint layer lies right above at 3. A start past the top is moved to the top, and the backbone is
// told only when the layer found is not the start.
TEST_F(LayerNamesTest, TheClosestPaintLayer)
{
    struct Case
    {
        const char* name;
        std::vector<long> types;
        long index;
        long withOthers;
        long expected; // -1: none
        bool activated;
    } cases[] = {
        {"at a marker: below first, past a header", {P, H, M, P}, 2, 1, 0, true},
        {"at a paint layer: itself, nobody told", {P, H, M, P}, 3, 1, 3, false},
        {"above when nothing below", {M, S, P}, 0, 0, 2, true},
        {"a sticker layer only with the others", {P, S, M}, 2, 1, 1, true},
        {"a sticker layer passed over", {P, S, M}, 2, 0, 0, true},
        {"past the top: the top", {M, P}, 9, 0, 1, false},
        {"none", {M, S, H}, 1, 0, -1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            delete m_Manager.m_aLayers[i];
        m_Manager.m_aLayers.RemoveAll();
        m_Backbone.m_aActivated.clear();
        Build(c.types);
        CLayerBase* found = m_Manager.FindClosestPaintLayer(c.index, c.withOthers);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : m_Manager.m_aLayers[c.expected]);
        EXPECT_EQ(m_Backbone.m_aActivated, c.activated ? std::vector<long>{c.expected} : std::vector<long>{});
    }
    for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
        delete m_Manager.m_aLayers[i];
    m_Manager.m_aLayers.RemoveAll();
    EXPECT_EQ(m_Manager.FindClosestPaintLayer(0, 1), nullptr) << "no layers";
}

// The layers at 0 and 4 are equally far from 2; the lower one wins and is activated.
TEST_F(LayerNamesTest, TheClosestLayerOfAType)
{
    Build({S, P, M, P, S});
    EXPECT_EQ(m_Manager.FindClosestLayerOfType(2, S), m_Manager.m_aLayers[0]);
    EXPECT_EQ(m_Backbone.m_aActivated, std::vector<long>{0});
    EXPECT_EQ(m_Manager.FindClosestLayerOfType(2, H), nullptr);
}

// The map covers the painted cells with the margin added on each side: one cell at (5, 6) and a
// margin of 2 give a width of 2 + 1 + 2 = 5 and an origin of (5 - 2, 6 - 2) = (3, 4).
TEST_F(LayerNamesTest, TheAlphaMapOfALayer)
{
    Build({P, M, H});
    auto* paint = dynamic_cast<CLayer*>(m_Manager.m_aLayers[0]);
    CPaintCellNav nav(&paint->PaintCellMap(), nullptr);
    CPaintCell cell;
    cell.m_pxColour = CPixel(0xFF102030u);
    nav.SetRandomCell(5, 6, &cell);

    gCPoint origin(-1, -1);
    std::unique_ptr<CImage8> map = m_Manager.CreateAlphaMapFromLayer(0, 2, origin);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetWidth(), 5);
    EXPECT_EQ(origin.x, 3);
    EXPECT_EQ(origin.y, 4);
    for (long index : {-1L, 1L, 2L, 3L})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(m_Manager.CreateAlphaMapFromLayer(index, 2, origin), nullptr);
    }
}
} // namespace layermanagernamestest
