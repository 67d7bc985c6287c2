/*
 * Tests the layer manager's stack: its initial state, the order in which it deletes what it owns,
 * index lookup and clamping, the conversion of text and sticker layers to paint layers, and the
 * notices it sends. Layers made here write their name into a Log when deleted, and
 * CScopedFreeWatch adds the freeing of images and buffers to the same Log, so one sequence shows
 * both ownership and order. The fixture installs two recording modules as UI and backbone; a test
 * sets their answers beforehand and reads their requests afterwards. A manager deletes the layers
 * added to it, so a Log has to outlive the manager whose layers write to it.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CCanvasInfo.h"
#include "CColouredPaperInfo.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerBase.h"
#include "CLayerManager.h"
#include "CMemBlock.h"
#include "CPaintCell.h"
#include "CPaintCellNav.h"
#include "CRecordingModule.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "gCMemory.h"
#include "gCResourceObject.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace layermanagertest
{
using Log = std::vector<std::string>;

// A layer with cells (a paint layer unless the test gives it another type)
// that writes its name into a log when it goes, and whose hand-over can be
// made to fail once the cells have moved.
class CLoggedLayer : public CLayer
{
public:
    // The type is only a value set on an ordinary CLayer, so a "text" or "sticker" layer made this
    // way still has the plain cell map that the tests paint into and read back.
    CLoggedLayer(Log* log, std::string name, long type = kLayerPaint) : m_pLog(log), m_sName(std::move(name))
    {
        SetLayerType(type);
    }
    // The entry is written before the CLayer destructor runs, so the layer's name comes ahead of
    // anything the base class frees.
    ~CLoggedLayer() override
    {
        if (m_pLog)
            m_pLog->push_back(m_sName);
    }
    // A real error from the base call takes precedence; only a result of 0 is replaced. With
    // m_nFailAfterMove at 5 and a successful move the caller gets 5, although the base class has
    // already done its work. At the default 0 the override changes nothing.
    long MoveToPaintLayer(CLayer* destination) override
    {
        const long r = CLayer::MoveToPaintLayer(destination);
        return r ? r : m_nFailAfterMove;
    }

    // Borrowed, not owned. A null pointer makes the layer go silently.
    Log* m_pLog;
    std::string m_sName;
    long m_nFailAfterMove = 0;
};

// A layer without cells: a group header or end marker by its type.
class CLoggedBase : public CLayerBase
{
public:
    CLoggedBase(Log* log, std::string name, long type) : m_pLog(log), m_sName(std::move(name)) { SetLayerType(type); }
    ~CLoggedBase() override
    {
        if (m_pLog)
            m_pLog->push_back(m_sName);
    }
    Log* m_pLog;
    std::string m_sName;
};

// A pool entry that reports its own deletion. It writes without testing the pointer, so it has to
// be given a log.
class CLoggedResource : public gCResourceObject
{
public:
    CLoggedResource(Log* log, std::string name) : m_pLog(log), m_sName(std::move(name)) {}
    ~CLoggedResource() override { m_pLog->push_back(m_sName); }
    Log* m_pLog;
    std::string m_sName;
};

// Writes the name of every watched block into the log as the memory hooks
// free it, so that the release of images and buffers, which no test double
// can stand in for, shows in the same log as the layers.
class CScopedFreeWatch
{
public:
    // The hook captures nothing and reaches the log and the map through the static members, which
    // are therefore filled before it is installed. A second watch alive at the same time would
    // replace both, so two watches must not overlap.
    CScopedFreeWatch(Log* log, std::map<const void*, std::string> watched)
    {
        s_pLog = log;
        s_aWatched = std::move(watched);
        gCMemory::m_pFreeProc = [](void* block)
        {
            // The address is looked up while the block still exists, then the block goes on to the
            // ordinary FreeProc. Blocks missing from the map are freed without an entry, so the
            // log holds just the names a test asked for.
            if (const auto it = s_aWatched.find(block); it != s_aWatched.end())
                s_pLog->push_back(it->second);
            gCMemory::FreeProc(block);
        };
    }
    ~CScopedFreeWatch()
    {
        // The hook comes out before the map is emptied, so no free can search a map that is being
        // cleared. A hook installed before the watch is not remembered and does not come back.
        gCMemory::ResetProcs();
        s_aWatched.clear();
    }
    // A copy would take the hook out in its own destructor while the first watch was still meant
    // to be recording.
    CScopedFreeWatch(const CScopedFreeWatch&) = delete;
    CScopedFreeWatch& operator=(const CScopedFreeWatch&) = delete;

private:
    static inline Log* s_pLog = nullptr;
    static inline std::map<const void*, std::string> s_aWatched;
};

CPaintCell Cell(uint32_t colour, uint16_t height)
{
    CPaintCell cell;
    cell.m_pxColour = CPixel(colour);
    cell.m_nHeight = height;
    return cell;
}

// The navigator lives for this one call, so none is left holding a cell map that a later
// conversion moves or deletes.
void Paint(CLayer& layer, int32_t x, int32_t y, const CPaintCell& cell)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    nav.SetRandomCell(x, y, &cell);
}

// Returns a copy, and a default cell where the navigator has none. A comparison with a painted
// cell then fails as an ordinary expectation instead of reading through null.
CPaintCell CellAt(CLayer& layer, int32_t x, int32_t y)
{
    CPaintCellNav nav(&layer.PaintCellMap(), nullptr);
    const CPaintCell* cell = nav.GetRandomCell(x, y);
    return cell ? *cell : CPaintCell();
}

// Compares just the two fields that Cell() sets; the others keep their defaults and are not part
// of what these tests promise.
bool SameCell(const CPaintCell& a, const CPaintCell& b)
{
    return a.m_pxColour.m_nValue == b.m_pxColour.m_nValue && a.m_nHeight == b.m_nHeight;
}

class LayerManagerTest : public testing::Test
{
protected:
    // Appends a layer the manager then owns.
    template <class T> T* Push(T* layer)
    {
        // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and would not
        // compile in a function that returns the layer.
        EXPECT_EQ(m_Manager.m_aLayers.Add(layer), 0);
        return layer;
    }
    // The size of 64 x 64 gives cells 0 to 63 on both axes; the failed hand-over test paints 63,
    // 63 to include the far corner.
    CLoggedLayer* PushLayer(const std::string& name, long type = CLayerBase::kLayerPaint)
    {
        CLoggedLayer* layer = Push(new CLoggedLayer(&m_Log, name, type));
        EXPECT_EQ(layer->SetSize(64, 64), 0);
        return layer;
    }
    // Bottom to top: a paint layer, a group's end marker, the group header.
    void PushThree()
    {
        PushLayer("bottom");
        Push(new CLoggedBase(&m_Log, "middle", CLayerBase::kLayerGroupEnd));
        Push(new CLoggedBase(&m_Log, "top", CLayerBase::kLayerGroupOpen));
    }
    // A snapshot of the pointers, bottom first, for comparing later answers with the layers a test
    // began with. The vector owns nothing, so an entry dangles once the manager deletes that
    // layer.
    std::vector<CLayerBase*> Stack() const
    {
        std::vector<CLayerBase*> stack;
        for (long i = 0; i < m_Manager.m_aLayers.GetSize(); ++i)
            stack.push_back(m_Manager.m_aLayers[i]);
        return stack;
    }

    // The order of these members matters. They are destroyed in reverse, so m_Manager goes first,
    // while m_Log can still take the names of its layers and both recording modules are still
    // installed.
    Log m_Log;
    CRecordingModule m_UI;
    CScopedUIModule m_UIScope{&m_UI};
    CRecordingModule m_Backbone;
    CScopedBackboneModule m_BackboneScope{&m_Backbone};
    CLayerManager m_Manager;
};

TEST_F(LayerManagerTest, ANewManagerIsAnEmptyDocumentWithThePaperAtItsDefaults)
{
    const CLayerManager& m = m_Manager;
    EXPECT_EQ(m.m_aLayers.GetSize(), 0);
    EXPECT_EQ(m.m_aLayers.GetGrowStep(), -1);
    EXPECT_EQ(m.m_pTempMaskLayer, nullptr);
    // The index is 0 although there is no layer yet, so 0 alone does not mean that a layer exists;
    // ActiveLayer() answers null for an empty stack.
    EXPECT_EQ(m.m_nActiveLayer, 0);
    EXPECT_EQ(m.m_fNameNewLayers, 0);
    EXPECT_EQ(m.m_pxDefaultPaperColour.m_nValue, 0xFFFFFFFAu);
    EXPECT_EQ(m.m_pxPaperColour.m_nValue, 0xFFFFFFFAu);
    EXPECT_FLOAT_EQ(m.m_rPaperShine, 0.2f);
    EXPECT_FLOAT_EQ(m.m_rPaperTextureDepth, 0.5f);
    EXPECT_FLOAT_EQ(m.m_rPaperReflect, 0.0f);
    EXPECT_FLOAT_EQ(m.m_rPaperTextureScale, 0.5f);
    EXPECT_FLOAT_EQ(m.m_rPaperOpacity, 1.0f);
    EXPECT_EQ(m.m_fPaperFlag, 1);
    EXPECT_TRUE(m.m_csCanvasPresetName.IsEmpty());
    EXPECT_EQ(m.m_imPaperTexture, nullptr);
    EXPECT_EQ(m.m_ptPaperTextureOffset.x, 0.0f);
    EXPECT_EQ(m.m_ptPaperTextureOffset.y, 0.0f);
    EXPECT_EQ(m.m_fPaperTextureOffsetLoaded, 0);
    EXPECT_EQ(m.m_imFilterSource, nullptr);
    EXPECT_EQ(m.m_pFilterBuffer, nullptr);
    EXPECT_EQ(m.m_imFilterTarget, nullptr);
    EXPECT_EQ(m.m_nFilterLayer, 0);
    EXPECT_EQ(m.m_pCanvas, nullptr);
    EXPECT_EQ(m.m_ResourcePool.GetSize(), 0);
    EXPECT_EQ(m.m_cpColouredPaper.m_imImage, nullptr);
    EXPECT_FLOAT_EQ(m.m_cpColouredPaper.m_rScale, 0.5f);
    EXPECT_EQ(m.m_cpColouredPaper.m_ptOffset.x, 0.0f);
    EXPECT_EQ(m.m_cpColouredPaper.m_ptOffset.y, 0.0f);
    EXPECT_FLOAT_EQ(m.m_cpColouredPaper.m_rOpacity, 1.0f);
    EXPECT_EQ(m.m_imColouredPaperScaled, nullptr);
    // Making it tells nobody anything.
    EXPECT_TRUE(m_UI.m_aRequests.empty());
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
}

// Compares addresses, not contents: both names must lead to one object, so that a change made
// through one class is seen through the other. The last check ties the default canvas info to that
// same paper record.
TEST_F(LayerManagerTest, TheDefaultPaperAndCanvasInfoAreTheProcessWideRecords)
{
    EXPECT_EQ(&CLayerManager::m_cpDefaultColouredPaper, &CColouredPaperInfo::m_cpDefaultColouredPaper);
    EXPECT_EQ(&CLayerManager::m_ciDefaultCanvasInfo, &CCanvasInfo::m_ciDefaultCanvasInfo);
    EXPECT_EQ(CLayerManager::m_ciDefaultCanvasInfo.m_pColouredPaper, &CLayerManager::m_cpDefaultColouredPaper);
}

// The manager lives on the heap so that the test chooses the moment of its destruction. The setup
// fills each owned member, the watch is opened just around the reset, and the log is then split
// into a part with a fixed order and the pool's part.
TEST(LayerManagerLifetime, DestructionGoesLayersBottomUpThenScratchThenPaperThenPool)
{
    // The pool empties in an order of its own: what it deletes is compared
    // as a set.
    struct Case
    {
        const char* name;
        // Decides who deletes the coloured paper image. With false the manager does so itself,
        // before the scaled copy; with true the image is left for the pool.
        bool poolHoldsColouredPaper;
        Log expected;
        Log fromPool;
    };
    const Case cases[] = {
        {"coloured paper owned",
         false,
         {"layer 0", "layer 1", "layer 2", "mask", "filter source", "filter target", "filter buffer", "grain",
          "coloured paper", "coloured paper scaled"},
         {"pool resource"}},
        // The pool's image outlives the scaled copy and goes with the pool.
        {"coloured paper held by the pool",
         true,
         {"layer 0", "layer 1", "layer 2", "mask", "filter source", "filter target", "filter buffer", "grain",
          "coloured paper scaled"},
         {"coloured paper", "pool resource"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the manager, so that an ASSERT leaving the test early still destroys the
        // manager while the log exists.
        Log log;
        auto manager = std::make_unique<CLayerManager>();
        ASSERT_EQ(manager->m_aLayers.Add(new CLoggedLayer(&log, "layer 0")), 0);
        ASSERT_EQ(manager->m_aLayers.Add(new CLoggedBase(&log, "layer 1", CLayerBase::kLayerGroupEnd)), 0);
        ASSERT_EQ(manager->m_aLayers.Add(new CLoggedLayer(&log, "layer 2", CLayerBase::kLayerText)), 0);
        manager->m_pTempMaskLayer.reset(new CLoggedLayer(&log, "mask"));
        manager->m_imFilterSource.reset(new CImage(4, 4));
        manager->m_pFilterBuffer.reset(new CMemBlock());
        ASSERT_TRUE(manager->m_pFilterBuffer->Resize(64, 1));
        manager->m_imFilterTarget.reset(new CImage(4, 4));
        manager->m_imPaperTexture.reset(new CImage8(4, 4));
        CImage* colour = new CImage(4, 4);
        manager->m_cpColouredPaper.m_imImage = colour;
        manager->m_imColouredPaperScaled.reset(new CImage(2, 2));
        ASSERT_EQ(manager->m_ResourcePool.Add(new CLoggedResource(&log, "pool resource")), 0);
        if (c.poolHoldsColouredPaper)
        {
            // The image can now be reached both through m_cpColouredPaper and through the pool.
            // Deleting it by both ways would free it twice, so the manager has to notice that the
            // pool holds it.
            ASSERT_EQ(manager->m_ResourcePool.Add(colour), 0);
        }

        {
            // Opened after the setup, so frees made while building the manager stay out of the
            // log. The keys are the addresses of the objects themselves; the layers and the pool
            // resource are missing here because their destructors log them.
            CScopedFreeWatch watch(&log, {{manager->m_imFilterSource.get(), "filter source"},
                                          {manager->m_pFilterBuffer.get(), "filter buffer"},
                                          {manager->m_imFilterTarget.get(), "filter target"},
                                          {manager->m_imPaperTexture.get(), "grain"},
                                          {colour, "coloured paper"},
                                          {manager->m_imColouredPaperScaled.get(), "coloured paper scaled"}});
            manager.reset();
        }
        // Both cases come to 11 names: 10 in fixed order and 1 from the pool, or 9 and 2 when the
        // pool holds the coloured paper. The exact total shows a missing or repeated deletion, and
        // it has to hold before the log is split at expected.size().
        ASSERT_EQ(log.size(), c.expected.size() + c.fromPool.size());
        EXPECT_EQ(Log(log.begin(), log.begin() + long(c.expected.size())), c.expected);
        Log fromPool(log.begin() + long(c.expected.size()), log.end());
        // After sorting, the pool's part can be compared whatever order the pool used. This is why
        // fromPool in the cases must be listed alphabetically, "coloured paper" before "pool
        // resource".
        std::sort(fromPool.begin(), fromPool.end());
        EXPECT_EQ(fromPool, c.fromPool);
    }
}

// With three layers, 7 becomes 2 and -3 becomes 0; 3 and -1 are the nearest values outside the
// stack. The corrected index is written back, so calling ActiveLayer() can change the manager's
// state, while the valid indexes 0 to 2 stay as they are.
TEST_F(LayerManagerTest, ActiveLayerBringsTheIndexIntoTheStackAndKeepsIt)
{
    PushThree();
    const std::vector<CLayerBase*> stack = Stack();
    struct Case
    {
        int32_t active;
        int32_t expected;
    };
    for (const Case c : {Case{7, 2}, Case{-3, 0}, Case{3, 2}, Case{-1, 0}, Case{0, 0}, Case{1, 1}, Case{2, 2}})
    {
        SCOPED_TRACE(testing::Message() << "active index " << c.active);
        m_Manager.m_nActiveLayer = c.active;
        EXPECT_EQ(m_Manager.ActiveLayer(), stack[size_t(c.expected)]);
        EXPECT_EQ(m_Manager.m_nActiveLayer, c.expected);
    }
}

// With no layer there is no index to clamp to, so 7 and -3 stay stored as they are. Callers have
// to expect null here and cannot rely on m_nActiveLayer having been corrected.
TEST_F(LayerManagerTest, ActiveLayerOfAnEmptyStackIsNullAndLeavesTheIndex)
{
    for (const int32_t active : {0, 7, -3})
    {
        SCOPED_TRACE(testing::Message() << "active index " << active);
        m_Manager.m_nActiveLayer = active;
        EXPECT_EQ(m_Manager.ActiveLayer(), nullptr);
        EXPECT_EQ(m_Manager.m_nActiveLayer, active);
    }
}

// Unlike ActiveLayer(), Layer() does not clamp: with three layers both -1 and 3 give null. The two
// extreme values make sure the range test holds far from the stack as well as next to it.
TEST_F(LayerManagerTest, LayerGivesOnlyIndexesInsideTheStack)
{
    EXPECT_EQ(m_Manager.Layer(0), nullptr) << "empty stack";
    PushThree();
    const std::vector<CLayerBase*> stack = Stack();
    struct Case
    {
        long index;
        CLayerBase* expected;
    };
    for (const Case c : {Case{-1, nullptr}, Case{3, nullptr}, Case{INT32_MIN, nullptr}, Case{INT32_MAX, nullptr},
                         Case{0, stack[0]}, Case{1, stack[1]}, Case{2, stack[2]}})
    {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        EXPECT_EQ(m_Manager.Layer(c.index), c.expected);
    }
}

TEST_F(LayerManagerTest, LayerIndexIsTheLowestPlaceOfTheLayerOrMinusOne)
{
    PushThree();
    const std::vector<CLayerBase*> stack = Stack();
    for (long i = 0; i < 3; ++i)
        EXPECT_EQ(m_Manager.LayerIndex(stack[size_t(i)]), i);
    // A real layer that was never added, so -1 must come from the search finding no match and not
    // from a test for null.
    CLayer outsider;
    EXPECT_EQ(m_Manager.LayerIndex(&outsider), -1);
    EXPECT_EQ(m_Manager.LayerIndex(nullptr), -1);

    // The same layer twice: the lower place counts. It leaves the stack
    // again before the manager deletes its layers.
    ASSERT_EQ(m_Manager.m_aLayers.InsertAt(0, stack[2]), 0);
    EXPECT_EQ(m_Manager.LayerIndex(stack[2]), 0);
    m_Manager.m_aLayers.RemoveAt(0, 1);
}

TEST_F(LayerManagerTest, ConvertingALayerThatIsNoOtherLayerChangesNothing)
{
    struct Case
    {
        const char* name;
        // A factory and not a finished layer, because each case has its own log and its own
        // manager, which deletes the layer at the end of the case.
        std::function<CLayerBase*(Log*)> make;
    };
    const Case cases[] = {
        {"paint layer", [](Log* log) { return new CLoggedLayer(log, "x"); }},
        {"open group", [](Log* log) { return new CLoggedBase(log, "x", CLayerBase::kLayerGroupOpen); }},
        {"closed group", [](Log* log) { return new CLoggedBase(log, "x", CLayerBase::kLayerGroupClosed); }},
        {"group end", [](Log* log) { return new CLoggedBase(log, "x", CLayerBase::kLayerGroupEnd); }},
        {"untyped layer without cells", [](Log* log) { return new CLoggedBase(log, "x", CLayerBase::kLayerUntyped); }},
        {"locked paint layer",
         [](Log* log)
         {
             // The type is looked at before the locks: a locked paint layer needs no conversion,
             // so the answer is 0 and the interface gets no refusal.
             auto* layer = new CLoggedLayer(log, "x");
             layer->SetLayerLockAll(1);
             return layer;
         }},
        // A sticker type on something that holds no cells has nothing to
        // hand over.
        {"sticker type without cells", [](Log* log) { return new CLoggedBase(log, "x", CLayerBase::kLayerSticker); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        {
            CLayerManager manager;
            CLayerBase* layer = c.make(&log);
            const long type = layer->LayerType();
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
            // With a single layer in the stack, 0, -5 and 9 all lead to that layer, since the
            // conversion clamps its index. Having nothing to convert is answered with 0, the same
            // as success.
            for (const long index : {0L, -5L, 9L})
            {
                SCOPED_TRACE(testing::Message() << "index " << index);
                EXPECT_EQ(manager.ConvertOtherToPaintLayer(index), 0);
                ASSERT_EQ(manager.m_aLayers.GetSize(), 1);
                EXPECT_EQ(manager.m_aLayers[0], layer);
                EXPECT_EQ(layer->LayerType(), type);
            }
            // Checked while the manager still lives, because its own destruction adds "x" to the
            // log.
            EXPECT_TRUE(log.empty());
        }
        EXPECT_TRUE(m_UI.m_aRequests.empty());
        EXPECT_TRUE(m_Backbone.m_aRequests.empty());
    }
}

TEST_F(LayerManagerTest, ConvertingAnEmptyStackIsNothing)
{
    EXPECT_EQ(m_Manager.ConvertOtherToPaintLayer(0), 0);
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 0);
    EXPECT_TRUE(m_UI.m_aRequests.empty());
}

TEST_F(LayerManagerTest, ConvertingALockedTextOrStickerLayerIsRefusedAndChangesNothing)
{
    struct Case
    {
        const char* name;
        long type;
        bool lockAll;
        bool preservePixels;
        long answer;
    };
    const Case cases[] = {
        {"sticker, lock all", CLayerBase::kLayerSticker, true, false, 4},
        {"sticker, preserve pixels", CLayerBase::kLayerSticker, false, true, 4},
        {"text, lock all", CLayerBase::kLayerText, true, false, 4},
        {"text, both locks", CLayerBase::kLayerText, true, true, 4},
        // The refusal is the result even when the interface answers 0.
        {"sticker, interface answers 0", CLayerBase::kLayerSticker, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_UI.m_aRequests.clear();
        // The recorder gives this answer to the lock notice, and the conversion must return
        // exactly that. In the case with 0 the return value looks like success, so the single
        // notice and the untouched layer are what show the refusal.
        m_UI.m_aAnswers[msgLayerLocked] = c.answer;
        Log log;
        {
            CLayerManager manager;
            auto* layer = new CLoggedLayer(&log, "locked", c.type);
            ASSERT_EQ(layer->SetSize(16, 16), 0);
            Paint(*layer, 3, 4, Cell(0xFF102030u, 700));
            layer->SetLayerLockAll(c.lockAll);
            layer->SetPreservePixels(c.preservePixels);
            ASSERT_EQ(manager.m_aLayers.Add(layer), 0);

            EXPECT_EQ(manager.ConvertOtherToPaintLayer(0), c.answer);
            // The id is written as a number here and by its name where the answer is set, so the
            // test also pins the value of the constant.
            EXPECT_EQ(m_UI.CountOf(0xFF0010CDu), 1);
            EXPECT_EQ(m_UI.m_aRequests.size(), 1u);
            ASSERT_EQ(manager.m_aLayers.GetSize(), 1);
            EXPECT_EQ(manager.m_aLayers[0], layer);
            EXPECT_EQ(layer->LayerType(), c.type);
            EXPECT_TRUE(SameCell(CellAt(*layer, 3, 4), Cell(0xFF102030u, 700)));
            EXPECT_TRUE(log.empty());
        }
    }
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
}

TEST_F(LayerManagerTest, ConvertingKeepsTheLayersLocksAndIdentity)
{
    // The locks a layer may carry into the conversion (lock all and
    // preserve pixels refuse it), one at a time and together.
    struct Case
    {
        const char* name;
        long type;
        bool position, transparency, alphaBelow;
    };
    const Case cases[] = {
        {"text, preserve position", CLayerBase::kLayerText, true, false, false},
        {"text, preserve transparency", CLayerBase::kLayerText, false, true, false},
        {"sticker, alpha locked to the layer below", CLayerBase::kLayerSticker, false, false, true},
        {"sticker, all three", CLayerBase::kLayerSticker, true, true, true},
        {"text, none", CLayerBase::kLayerText, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Log log;
        CLayerManager manager;
        // Puts the layer to convert at index 1 and gives the lock to the layer below a layer it
        // can refer to.
        ASSERT_EQ(manager.m_aLayers.Add(new CLoggedLayer(&log, "below")), 0);
        auto* old = new CLoggedLayer(&log, "old", c.type);
        ASSERT_EQ(old->SetSize(16, 16), 0);
        Paint(*old, 2, 3, Cell(0xFF405060u, 0));
        old->SetPreservePosition(c.position);
        old->SetLayerPreserveTransparency(c.transparency);
        old->SetLayerLockAlphaToLayerBelow(c.alphaBelow);
        // Read before the conversion, because a successful one deletes the old layer and leaves
        // this pointer dangling.
        const uint32_t uid = uint32_t(old->m_nLayerUID);
        ASSERT_EQ(manager.m_aLayers.Add(old), 0);

        ASSERT_EQ(manager.ConvertOtherToPaintLayer(1), 0);
        // Fetched from the stack again, since the conversion puts a different object in the old
        // one's place.
        CLayerBase* converted = manager.m_aLayers[1];
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(converted->LayerType(), CLayerBase::kLayerPaint);
        EXPECT_EQ(converted->PreservePosition(), long(c.position));
        EXPECT_EQ(converted->LayerPreserveTransparency(), long(c.transparency));
        EXPECT_EQ(converted->LayerLockAlphaToLayerBelow(), long(c.alphaBelow));
        EXPECT_EQ(converted->LayerLockAll(), 0);
        EXPECT_EQ(converted->PreservePixels(), 0);
        // Undo records name the layer by its UID: they still find it.
        EXPECT_EQ(uint32_t(converted->m_nLayerUID), uid);
        EXPECT_EQ(manager.LayerByUID(uid), converted);
    }
}

TEST_F(LayerManagerTest, ConvertingPutsAPaintLayerWithThePixelsInTheOldLayersPlace)
{
    struct Case
    {
        const char* name;
        long type;
        // The index is what the call receives, the place is where the layer to convert stands. In
        // a stack of three, 9 is clamped to 2 and -4 to 0, so the two differ in the last two
        // cases.
        long index;
        long place;
    };
    const Case cases[] = {
        {"sticker in the middle", CLayerBase::kLayerSticker, 1, 1},
        {"text in the middle", CLayerBase::kLayerText, 1, 1},
        {"sticker on top, index past the top", CLayerBase::kLayerSticker, 9, 2},
        {"sticker at the bottom, negative index", CLayerBase::kLayerSticker, -4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_UI.m_aRequests.clear();
        Log log;
        {
            CLayerManager manager;
            std::vector<CLayerBase*> before;
            CLoggedLayer* old = nullptr;
            for (long i = 0; i < 3; ++i)
            {
                auto* layer = new CLoggedLayer(&log, "layer " + std::to_string(i),
                                               i == c.place ? c.type : long(CLayerBase::kLayerPaint));
                ASSERT_EQ(layer->SetSize(32, 16), 0);
                ASSERT_EQ(manager.m_aLayers.Add(layer), 0);
                before.push_back(layer);
                if (i == c.place)
                    old = layer;
            }
            Paint(*old, 5, 6, Cell(0xFF405060u, 900));
            old->SetLayerName(gCString(u"Label"));
            old->SetLayerOpacity(0.25f);
            old->SetLayerBlendMode(7);
            // The stack has no group header, so these group values exist just because they are set
            // here. They can reach the new layer only if the conversion copies them; working them
            // out again from the stack would lose them.
            old->m_nGroupDepth = 2;
            old->m_nGroupParentIndex = 2;
            old->m_rGroupOpacity = 0.5f;
            old->m_fGroupShown = 0;
            old->m_fGroupVisible = 0;
            CImage8* grain = new CImage8(4, 4);
            old->m_pimPaperTexture.reset(grain);

            EXPECT_EQ(manager.ConvertOtherToPaintLayer(c.index), 0);

            // Exactly one name means that the conversion has deleted the old layer and left its
            // neighbours alive. The check stands inside the block because the manager's end adds
            // the two remaining logged layers.
            EXPECT_EQ(log, Log{"layer " + std::to_string(c.place)});
            ASSERT_EQ(manager.m_aLayers.GetSize(), 3);
            for (long i = 0; i < 3; ++i)
            {
                // The entry of before at c.place now points to a deleted layer, so it is left out
                // of the comparison.
                if (i != c.place)
                {
                    EXPECT_EQ(manager.m_aLayers[i], before[size_t(i)]) << "layer " << i;
                }
            }
            auto* converted = dynamic_cast<CLayer*>(manager.m_aLayers[c.place]);
            ASSERT_NE(converted, nullptr);
            // Proves that a new plain CLayer stands here and not the old object with its type
            // changed. Comparing addresses would prove less, since a freed address can be used
            // again.
            EXPECT_EQ(dynamic_cast<CLoggedLayer*>(converted), nullptr);
            EXPECT_EQ(converted->LayerType(), CLayerBase::kLayerPaint);
            EXPECT_EQ(converted->Width(), 32);
            EXPECT_EQ(converted->Height(), 16);
            EXPECT_TRUE(SameCell(CellAt(*converted, 5, 6), Cell(0xFF405060u, 900)));
            EXPECT_TRUE(converted->LayerName() == gCString(u"Label"));
            EXPECT_FLOAT_EQ(converted->LayerOpacity(), 0.25f);
            EXPECT_EQ(converted->LayerBlendMode(), 7);
            // The same pointer, so the texture is handed over and not copied. The old layer must
            // have given it up before it was deleted, or this would point to freed memory.
            EXPECT_EQ(converted->m_pimPaperTexture.get(), grain);
            // It stands where the old layer stood within its group.
            EXPECT_EQ(converted->m_nGroupDepth, 2);
            EXPECT_EQ(converted->m_nGroupParentIndex, 2);
            EXPECT_FLOAT_EQ(converted->m_rGroupOpacity, 0.5f);
            EXPECT_EQ(converted->m_fGroupShown, 0);
            EXPECT_EQ(converted->GroupLayerVisibility(), 0);
            EXPECT_TRUE(m_UI.m_aRequests.empty());
        }
    }
}

TEST_F(LayerManagerTest, AFailedHandOverKeepsTheOldLayerWithAllItsPaint)
{
    CLoggedLayer* old = PushLayer("sticker", CLayerBase::kLayerSticker);
    Paint(*old, 10, 20, Cell(0xFF0A0B0Cu, 1234));
    Paint(*old, 63, 63, Cell(0xFF010203u, 1));
    CImage8* grain = new CImage8(4, 4);
    old->m_pimPaperTexture.reset(grain);
    // The error arrives after the real move has run, so the paint and the texture checked below
    // are there only if the conversion undoes what was already handed over. The same 5 must come
    // back as the result.
    old->m_nFailAfterMove = 5;

    EXPECT_EQ(m_Manager.ConvertOtherToPaintLayer(0), 5);

    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aLayers[0], old);
    EXPECT_EQ(old->LayerType(), CLayerBase::kLayerSticker);
    EXPECT_TRUE(SameCell(CellAt(*old, 10, 20), Cell(0xFF0A0B0Cu, 1234)));
    EXPECT_TRUE(SameCell(CellAt(*old, 63, 63), Cell(0xFF010203u, 1)));
    EXPECT_EQ(old->m_pimPaperTexture.get(), grain);
    // The old layer must survive a failure; an entry here would mean that it had been deleted.
    EXPECT_TRUE(m_Log.empty());
}

TEST_F(LayerManagerTest, ANewPaintLayerThatCannotBeMadeIsOutOfMemory)
{
    CLoggedLayer* old = PushLayer("text", CLayerBase::kLayerText);
    Paint(*old, 1, 1, Cell(0xFF112233u, 5));
    long result = 0;
    {
        // Every allocation fails from here, the paint layer's own first.
        gCMemory::m_pAllocProc = [](unsigned long) -> void* { return nullptr; };
        gCMemory::m_pReallocProc = [](void*, unsigned long) -> void* { return nullptr; };
        result = m_Manager.ConvertOtherToPaintLayer(0);
        // The hooks are reset before the first check, so just the conversion runs without memory.
        // For the same reason the layer was sized and painted before they were replaced.
        gCMemory::ResetProcs();
    }
    EXPECT_EQ(result, 5);
    ASSERT_EQ(m_Manager.m_aLayers.GetSize(), 1);
    EXPECT_EQ(m_Manager.m_aLayers[0], old);
    EXPECT_TRUE(SameCell(CellAt(*old, 1, 1), Cell(0xFF112233u, 5)));
}

TEST_F(LayerManagerTest, EveryNoticeGoesToItsModuleWithItsIdAndValue)
{
    struct Case
    {
        const char* name;
        // Gives all notices one signature. Those without a result are wrapped to return 0, and the
        // refusals return what the manager returns.
        std::function<long(CLayerManager&)> send;
        // The receiver is part of the meaning: 0xFF001001 asks the backbone for a re-render but
        // tells the UI that the layer list has changed. Each case therefore also checks that the
        // other module got nothing.
        bool toUI;
        uint32_t id;
        int64_t value;
        // Tells whether the request's data pointer must be the manager's address or null.
        bool fromManager;
    };
    const Case cases[] = {
        {"document modified", [](CLayerManager& m) { m.NotifyDocumentModified(); return 0L; }, false, 0xFF00000Du, 0,
         true},
        {"re-render", [](CLayerManager& m) { m.NotifyRerender(); return 0L; }, false, 0xFF001001u, 0, true},
        {"re-render with a value", [](CLayerManager& m) { m.NotifyRerender(1); return 0L; }, false, 0xFF001001u, 1,
         true},
        {"layer list changed", [](CLayerManager& m) { m.NotifyLayerListChanged(); return 0L; }, true, 0xFF001001u, 1,
         true},
        {"active layer changed", [](CLayerManager& m) { m.NotifyActiveLayerChanged(6); return 0L; }, true,
         0xFF001005u, 6, true},
        {"stack about to change", [](CLayerManager& m) { m.NotifyStackChanging(); return 0L; }, true, 0xFF0010ABu, 0,
         false},
        {"select the text tool", [](CLayerManager& m) { m.SelectTool(4919); return 0L; }, false, 0xFF000034u, 4919,
         true},
        {"refused: locked", [](CLayerManager& m) { return m.RefuseLocked(); }, true, 0xFF0010CDu, 0, false},
        {"refused: hidden", [](CLayerManager& m) { return m.RefuseHidden(); }, true, 0xFF0010C6u, 0, false},
        {"refused: nothing selected", [](CLayerManager& m) { return m.RefuseNothingSelected(); }, true, 0xFF0010C7u,
         0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_UI.m_aRequests.clear();
        m_Backbone.m_aRequests.clear();
        CRecordingModule& to = c.toUI ? m_UI : m_Backbone;
        const CRecordingModule& other = c.toUI ? m_Backbone : m_UI;
        // The value 9 cannot be mistaken for the 0 that the wrapped notices return, so a refusal
        // giving 9 must have passed the module's answer on.
        to.m_aAnswers[c.id] = 9;

        const long result = c.send(m_Manager);
        to.m_aAnswers.clear();

        ASSERT_EQ(to.m_aRequests.size(), 1u);
        const auto& request = to.m_aRequests[0];
        EXPECT_EQ(request.m_nId, c.id);
        EXPECT_EQ(request.m_nValue, c.value);
        EXPECT_EQ(request.m_nFlag, 1);
        EXPECT_EQ(request.m_pData, c.fromManager ? static_cast<const void*>(&m_Manager) : nullptr);
        EXPECT_TRUE(other.m_aRequests.empty());
        // Refusals pass the interface's answer on.
        if (c.id == 0xFF0010CDu || c.id == 0xFF0010C6u || c.id == 0xFF0010C7u)
        {
            EXPECT_EQ(result, 9);
        }
    }
}

TEST_F(LayerManagerTest, CommandsWithoutTheirDataChangeNothing)
{
    PushThree();
    // The count and the active index need a record to read or write.
    for (const uint32_t id : {0xFF001002u, 0xFF001004u})
        for (const long flag : {0L, 1L})
        {
            SCOPED_TRACE(testing::Message() << std::hex << id << " flag " << flag);
            // Both flag values are tried, so reading and writing alike have to cope with the
            // missing record and answer 0.
            EXPECT_EQ(m_Manager.ProcessData(id, nullptr, 0, flag), 0);
        }
    // Checked between the two loops, so the silence demanded here covers the first two commands;
    // the second pair is held to its answer and to the size of the stack.
    EXPECT_TRUE(m_UI.m_aRequests.empty());
    EXPECT_TRUE(m_Backbone.m_aRequests.empty());
    // Converting a paint layer and loading no image leave the stack.
    for (const uint32_t id : {0xFF001030u, 0xFF000037u})
        for (const long flag : {0L, 1L})
        {
            SCOPED_TRACE(testing::Message() << std::hex << id << " flag " << flag);
            EXPECT_EQ(m_Manager.ProcessData(id, nullptr, 0, flag), 0);
        }
    EXPECT_EQ(m_Manager.m_aLayers.GetSize(), 3);
}

TEST(LayerProp, TheValueCarriesARealOrAWholePointer)
{
    SLayerProp prop;
    prop.SetRealValue(0.75f);
    // Exact comparison is right here: 0.75 and -2.5 have exact binary forms, so storing and
    // reading them must not change a bit.
    EXPECT_EQ(prop.RealValue(), 0.75f);
    prop.SetRealValue(-2.5f);
    EXPECT_EQ(prop.RealValue(), -2.5f);

    // An address above 4 GiB keeps its upper half.
    for (const uintptr_t address : {uintptr_t(0x00007FFF12345678ull), uintptr_t(0x0000000100000010ull)})
    {
        SCOPED_TRACE(testing::Message() << std::hex << address);
        // A made-up address that is compared but never read. If the value kept just 32 bits,
        // 0x0000000100000010 would come back as 0x10.
        const auto* p = reinterpret_cast<const int*>(address);
        prop.SetPointerValue(p);
        EXPECT_EQ(prop.PointerValue<const int>(), p);
    }
    int local = 0;
    prop.SetPointerValue(&local);
    EXPECT_EQ(prop.PointerValue<int>(), &local);
}
} // namespace layermanagertest
