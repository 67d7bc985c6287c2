/*
 * Keeps an ordered list of sticker instances and blends their built pictures into the layer's
 * paint cells; a later place in the list lies higher. Edits change the list and blank the cells
 * under the affected bounds, then either redraw them here or hand the area back for a later
 * redraw. Drawing goes through AddStickerIntoLayer, which may split the rows over the thread pool,
 * with m_Mutex guarding the extents the chunks share. Because drawing blends onto what the cells
 * hold, an area must be blank before its stickers are drawn again from the bottom up.
 */
#include "CStickerLayer.h"

#include <algorithm>

#include "CAppBase.h"
#include "CCanvasFace.h"
#include "CImNav.h"
#include "CLayerFactory.h"
#include "CLayerManager.h"
#include "CPaintCellNav.h"
#include "CRegion.h"
#include "CSticker.h"
#include "CStickerSheet.h"
#include "CThreadGroup.h"
#include "CThreadPool.h"
#include "CToolBase.h"
#include "CUndoRecorder.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "gCMaths.h"
#include "gCProgress.h"

// Spilled cells are brought in for an operation that touches them and sent
// out again when they were out before.
class CStickerLayer::CCellsLoaded
{
public:
    explicit CCellsLoaded(CStickerLayer& layer)
        : m_Layer(layer), m_fWasLoaded(layer.IsLoaded() != 0)
    {
        if (!m_fWasLoaded)
            (void)m_Layer.Load(); // a map that stays out is walked as empty: nothing is lost
    }
    ~CCellsLoaded()
    {
        if (!m_fWasLoaded)
            (void)m_Layer.Unload(); // cells that cannot go out stay in memory
    }
    // A copy would run the destructor a second time and could send the cells out while the first
    // guard still needs them.
    CCellsLoaded(const CCellsLoaded&) = delete;
    CCellsLoaded& operator=(const CCellsLoaded&) = delete;

private:
    CStickerLayer& m_Layer;
    // Taken once, at construction, so that guards can nest: one made inside Recomposite's finds
    // the cells already in and leaves them there for the outer one to send out.
    bool m_fWasLoaded;
};

CStickerLayer::CStickerLayer() = default;
CStickerLayer::~CStickerLayer()
{
    // The overlay lets go while this is still a sticker layer: its detach
    // callback must not reach a layer whose sticker part is gone.
    if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
    {
        CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager();
        if (overlay && overlay->AttachedObject() == this)
        {
            overlay->SetVisibility(0, 1);
            overlay->DetachFrom(this, 0);
        }
    }
}

CLayerBase* CStickerLayer::Make()
{
    return new CStickerLayer();
}

// Ties the sticker layer kind to Make in the factory. The result is dropped, so a refused
// registration goes unnoticed here.
void RegisterStickerLayerMaker()
{
    (void)CLayerFactory::RegisterMaker(CLayerBase::kLayerSticker, &CStickerLayer::Make);
}

CCanvasFace* CStickerLayer::Canvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? backbone->CurrentCanvas() : nullptr;
}

// Gives -1 when there is no backbone, canvas or layer manager.
long CStickerLayer::IndexInCanvas() const
{
    CCanvasFace* canvas = Canvas();
    CLayerManager* manager = canvas ? canvas->LayerManager() : nullptr;
    return manager ? manager->LayerIndex(this) : -1;
}

// Null for a layer that has no place in the current canvas, since a record names the layer by its
// index. Callers test for null and then make the edit unrecorded.
CUndoRecorder* CStickerLayer::Undo() const
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone && IndexInCanvas() >= 0 ? backbone->UndoManager() : nullptr;
}

long CStickerLayer::Refuse()
{
    return SetUIData(msgLayerLocked, nullptr, 0);
}

// The pointer leads into the vector's own storage, so an insert or erase on m_aInstances can leave
// it dangling.
CStickerInstance* CStickerLayer::Instance(long index)
{
    return index < 0 || index >= StickerInstanceCount() ? nullptr : &m_aInstances[size_t(index)];
}

const CStickerInstanceVariationParam* CStickerLayer::StickerVariation(long index) const
{
    return index < 0 || index >= StickerInstanceCount() ? nullptr
                                                        : &m_aInstances[size_t(index)].m_Variation;
}

// Builds the picture but draws nothing into the cells. The limit is set afresh from the layer's
// present size before the variation is applied; a result other than 0 is a failure.
long CStickerLayer::BuildInstance(CStickerInstance& instance,
                                  const CStickerInstanceVariationParam& param)
{
    instance.m_rcLimit = gCRect(0, 0, int32_t(Width()), int32_t(Height()));
    return instance.SetInstanceVariation(param, 1, 1);
}

// --- Adding, removing and changing instances ---

long CStickerLayer::AddStickerInstance(const CStickerInstanceVariationParam& param, gCRect& bounds,
                                       long recordUndo)
{
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    // An index equal to the count appends, which puts the new sticker on top.
    return InsertStickerInstance(param, StickerInstanceCount(), bounds, recordUndo);
}

long CStickerLayer::InsertStickerInstance(const CStickerInstanceVariationParam& param, long index,
                                          gCRect& bounds, long recordUndo)
{
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    CSticker* sticker = param.m_pSheet ? param.m_pSheet->Sticker(param.m_nSticker) : nullptr;
    // The count itself is a valid index here, unlike in Instance. A bad index or missing sticker
    // returns 0 with the list and bounds untouched, so 0 alone does not tell that something was
    // added.
    if (index < 0 || index > StickerInstanceCount() || !sticker)
        return 0;
    if (long r = sticker->PrepareHelperMaps())
        return r;
    // Built before it joins the list: an instance that fails to build never
    // stands in the list without a picture.
    CStickerInstance instance;
    if (long r = BuildInstance(instance, param))
        return r;
    m_aInstances.insert(m_aInstances.begin() + index, std::move(instance));
    // The count already includes the new instance: inserted at 3 into a list of three, it is
    // compared with 4 - 1 and is on top. A top sticker can be blended straight over the existing
    // cells, with no clearing.
    const bool top = index == StickerInstanceCount() - 1;
    if (top)
        (void)AddStickerIntoLayer(index, gCRect(0, 0, int32_t(Width()), int32_t(Height())), bounds);
    else
    {
        // Under other stickers: those above are drawn again over it.
        bounds = m_aInstances[size_t(index)].m_rcBounds.Intersection(
            gCRect(0, 0, int32_t(Width()), int32_t(Height())));
        if (!bounds.IsEmpty())
            (void)Recomposite(CRegion(bounds), nullptr);
    }
    // Recorded after the insert because the variation passed on is the one in the list. The
    // sticker is in place by now, so the recorder's result does not change the answer.
    if (recordUndo)
        if (CUndoRecorder* undo = Undo())
            (void)undo->ProtectStickerAdded(IndexInCanvas(), index,
                                            &m_aInstances[size_t(index)].m_Variation);
    return 0;
}

// Takes the sticker out and blanks its cells, including whatever overlapping stickers had drawn
// there. Those are not redrawn here; bounds tells the caller which area needs compositing again.
long CStickerLayer::DeleteStickerInstance(long index, gCRect& bounds, long recordUndo)
{
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 0;
    // Recorded only once the deletion is sure to happen: an instance in the
    // list can always be removed.
    if (recordUndo)
        if (CUndoRecorder* undo = Undo())
            if (long r =
                    undo->ProtectStickerDeleted(IndexInCanvas(), index, &instance->m_Variation))
                return r;
    // Copied now, because the removal below erases the element that instance points to.
    bounds = instance->m_rcBounds;
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (CXFormOverlayManagerFace* overlay = backbone ? backbone->XFormOverlayManager() : nullptr)
        overlay->DetachFrom(this, 0);
    return RemoveStickerInstance(index, 1);
}

// Rebuilds one instance in place without drawing it. The region gathers both the old and the new
// bounds: a sticker moved from columns 10-50 to 30-70 adds both rectangles, so the vacated part is
// redrawn as well as the new one.
long CStickerLayer::UpdateStickerInstance(const CStickerInstanceVariationParam& param, long index,
                                          CRegion& region, long recordUndo)
{
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 0;
    if (recordUndo)
        if (CUndoRecorder* undo = Undo())
            if (long r =
                    undo->ProtectStickerChanged(IndexInCanvas(), index, &instance->m_Variation))
                return r;
    // A copy rather than a reference, so the old values survive the rebuild and can be put back if
    // it fails.
    const CStickerInstanceVariationParam before = instance->m_Variation;
    if (!instance->m_rcBounds.IsEmpty())
        (void)region.AddRect(instance->m_rcBounds); // a region short of memory redraws less
    (void)RemoveStickerInstance(index, 0);          // an instance never built has no cells to clear
    long r = BuildInstance(*instance, param);
    if (r)
        (void)BuildInstance(*instance, before); // back to what it was; the failure is the answer
    if (!instance->m_rcBounds.IsEmpty())
        (void)region.AddRect(instance->m_rcBounds);
    return r;
}

// Changes the stacking order only; no cells are redrawn and no undo is recorded. Indices out of
// range are pulled to the nearest end.
void CStickerLayer::MoveStickerInstance(long from, long to)
{
    if (m_aInstances.empty())
        return;
    const long last = StickerInstanceCount() - 1;
    from = std::clamp(from, 0L, last);
    to = std::clamp(to, 0L, last);
    // The range between the two places turns by one step, keeping the order of the others. With A
    // B C D, moving 1 to 3 gives A C D B, and moving 3 to 1 gives A D B C.
    if (from < to)
        std::rotate(m_aInstances.begin() + from, m_aInstances.begin() + from + 1,
                    m_aInstances.begin() + to + 1);
    else if (to < from)
        std::rotate(m_aInstances.begin() + to, m_aInstances.begin() + from,
                    m_aInstances.begin() + from + 1);
}

// Blanks the cells under an instance and, when remove is set, erases it from the list. Returns 6
// for an index outside the list and 5 for an unbuilt instance that is to stay.
// UpdateStickerInstance passes 0 to clear the old picture while keeping the element and its
// pointer valid.
long CStickerLayer::RemoveStickerInstance(long index, long remove)
{
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 6;
    if (!instance->m_imBuilt)
    {
        // Nothing of it was drawn, so nothing is cleared; it may still go.
        if (!remove)
            return 5;
        m_aInstances.erase(m_aInstances.begin() + index);
        return 0;
    }
    CCellsLoaded loaded(*this);
    const gCRect rect =
        instance->m_rcBounds.Intersection(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    if (!rect.IsEmpty())
        ClearCells(rect);
    if (remove)
        m_aInstances.erase(m_aInstances.begin() + index);
    return 0;
}

// Empties the cells of a rectangle and reports it to the canvas as changed. The rectangle must
// already be clipped to the layer, as both callers do.
void CStickerLayer::ClearCells(const gCRect& rect)
{
    {
        CPaintCellNav nav(&m_mapPaintCells, &rect);
        for (int32_t y = 0; y < rect.Height(); ++y)
        {
            // Navigator positions count from the rectangle's corner, not the layer's, so rows
            // start at 0.
            nav.StartAt(0, y);
            for (int32_t x = 0; x < rect.Width(); ++x)
                nav.SetNext(nullptr);
        }
    }
    if (CCanvasFace* canvas = Canvas())
    {
        // Extents take inclusive ends while rectangles exclude right and bottom: columns 10 to 20
        // of a rectangle are reported as 10 to 19.
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            canvas->AddRowExtent(y, rect.left, rect.right - 1);
        canvas->AddMinMaxY(rect.top, rect.bottom - 1);
        canvas->AddMinMaxX(rect.left, rect.right - 1);
    }
}

// --- Compositing ---

long CStickerLayer::AddStickerIntoLayer(long index, const gCRect& clip, gCRect& changed)
{
    CStickerInstance* instance = Instance(index);
    if (!instance)
        return 6;
    CCellsLoaded loaded(*this);
    changed = gCRect(0, 0, 0, 0);
    if (!instance->m_imBuilt)
        return 0;
    gCRect rect = instance->m_rcBounds.Intersection(clip);
    if (rect.IsEmpty())
        return 0;
    rect = rect.Intersection(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    if (rect.IsEmpty())
        return 0;
    const long rows = rect.Height();
    const long processors = CAppBase::m_nProcessorCount;
    gCRect written(0, 0, 0, 0);
    if (CAppBase::m_fMultiThreadEnabled && processors >= 2 && rows >= 12)
    {
        // With 4 processors and 100 rows, step is max(4, 100 / 8 + 1) = 13, which gives eight
        // chunks, the last holding rows 91 to 99. Step is always more than rows / (2 *
        // processors), so the n slots are enough to cover every row.
        const long n = 2 * processors + 1;
        const long step = std::max(4L, rows / (2 * processors) + 1);
        // Sized before any job starts, since threads hold pointers to the elements. The list
        // belongs to the layer, so two calls on the same layer must not overlap.
        m_aAddJobs.resize(size_t(n));
        long count = 0;
        for (long k = 0; k < n && k * step < rows; ++k, ++count)
            m_aAddJobs[size_t(k)] = {
                this,     instance,          rect,
                &written, int32_t(k * step), int32_t(std::min((k + 1) * step, rows)),
                0};
        {
            CThreadGroup group(CThreadPool::GetApplicationPool());
            // A non-zero result means the job was not handed over, so the chunk is drawn on this
            // thread instead and no rows are missed.
            for (long k = 0; k < count; ++k)
                if (group.RunThread(AddStickerIntoLayerThreadEntry, &m_aAddJobs[size_t(k)]))
                    AddStickerIntoLayerThreadEntry(&m_aAddJobs[size_t(k)]);
            // The jobs point at the local written and store their results in the list, so all must
            // finish before either is read or this function returns.
            group.WaitForThreads();
        }
        for (long k = 0; k < count; ++k)
            if (m_aAddJobs[size_t(k)].m_nResult)
                return m_aAddJobs[size_t(k)].m_nResult;
    }
    else if (long r = ChunkAddStickerIntoLayer(*instance, rect, written, 0, rows))
        return r;
    changed = written;
    return 0;
}

void CStickerLayer::AddStickerIntoLayerThreadEntry(void* data)
{
    auto* job = static_cast<SAddStickerThreadData*>(data);
    job->m_nResult = job->m_pLayer->ChunkAddStickerIntoLayer(
        *job->m_pInstance, job->m_rcRect, *job->m_pChanged, job->m_nFirstRow, job->m_nEndRow);
}

// Draws rows firstRow up to, but not including, endRow, counted from the top of rect. It may run
// on several threads at once for one instance, each with its own row buffer and navigators;
// changed and the canvas extents are shared and touched under the mutex.
long CStickerLayer::ChunkAddStickerIntoLayer(CStickerInstance& instance, const gCRect& rect,
                                             gCRect& changed, long firstRow, long endRow)
{
    CImage* built = instance.m_imBuilt.get();
    if (!built)
        return 0;
    const int32_t width = rect.Width();
    // Offsets from the clipped rectangle into the built image. An instance whose left edge is at
    // -20, clipped to 0, gives dx = 20, so its first 20 columns are skipped.
    const int32_t dx = rect.left - instance.m_rcBounds.left,
                  dy = rect.top - instance.m_rcBounds.top;
    // Rows of the built image come whole from its run-length form, into a
    // row of this chunk's own: chunks share no reading state.
    std::vector<CPixel> row(size_t(built->GetWidth()));
    std::unique_ptr<CImNav> plain;
    CRLE* rle = built->IsCompressed() ? built->GetRLE() : nullptr;
    if (!rle)
    {
        plain = std::make_unique<CImNav>(built);
        if (!plain->m_pPixels)
            return 5;
    }
    CCanvasFace* canvas = Canvas();
    const CPixel::CGammaTable& gamma = CToolBase::GammaTable();
    CPaintCellNav nav(&m_mapPaintCells, &rect);
    int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    for (long y = firstRow; y < endRow; ++y)
    {
        const CPixel* src = nullptr;
        if (rle)
        {
            if (!rle->ReadRow(int32_t(y) + dy, row.data()))
                continue;
            src = row.data() + dx;
        }
        else
            src = plain->Row(int32_t(y) + dy) + dx;
        nav.StartAt(0, int32_t(y));
        // Columns are never negative, so a last that is still below zero after the loop means the
        // row wrote nothing.
        int32_t first = INT32_MAX, last = INT32_MIN;
        // The navigator must step exactly once per column, on transparent pixels too; skipping a
        // step would shift the rest of the row against the image.
        for (int32_t x = 0; x < width; ++x)
        {
            const CPixel p = src[x];
            if (p.A() == 0)
            {
                (void)nav.GetNext(1); // transparent: the cell stays, no tile is made
                continue;
            }
            CPaintCell* cell = nav.GetNext(0);
            if (!cell)
                continue; // no tile could be made: the cell keeps what it had
            cell->m_pxColour.GammaAlphaBlend(p, gamma);
            first = std::min(first, x);
            last = x;
        }
        if (last < 0)
            continue;
        const int32_t canvasRow = rect.top + int32_t(y);
        if (canvas)
        {
            // Held for this one call, so chunks seldom wait for each other. It must be released
            // before the lock after the loop, because a std::mutex cannot be taken twice by the
            // same thread.
            std::lock_guard<std::mutex> hold(m_Mutex);
            canvas->AddRowExtent(canvasRow, rect.left + first, rect.left + last);
        }
        top = std::min(top, canvasRow);
        // Rows come in ascending order, so the latest written row is the lowest and needs no max.
        bottom = canvasRow;
        left = std::min(left, rect.left + first);
        right = std::max(right, rect.left + last);
    }
    // The starting values, INT32_MIN below INT32_MAX, remain when no row wrote a pixel.
    if (bottom < top)
        return 0;
    std::lock_guard<std::mutex> hold(m_Mutex);
    // Turns inclusive ends into exclusive ones: columns 5 to 9 become left 5, right 10.
    const gCRect done(left, top, right + 1, bottom + 1);
    // The first chunk to finish replaces the empty starting rectangle, so its corner at the origin
    // is not drawn into the union.
    changed = changed.IsEmpty() ? done : changed.Union(done);
    if (canvas)
    {
        canvas->AddMinMaxY(top, bottom);
        canvas->AddMinMaxX(left, right);
    }
    return 0;
}

// Blanks the region's rectangles, then draws the instances over them in list order. All clearing
// comes before any drawing, so no clear can wipe a sticker just drawn. The rectangles must not
// overlap each other: a pixel in two of them would get a translucent sticker twice. Progress
// advances once per non-empty rectangle and once per instance, so 2 rectangles and 5 stickers make
// 7 steps.
long CStickerLayer::Recomposite(const CRegion& region, gCProgress* progress)
{
    CCellsLoaded loaded(*this);
    const gCRect layer(0, 0, int32_t(Width()), int32_t(Height()));
    std::vector<gCRect> rects;
    for (long k = 0; k < region.GetCount(); ++k)
    {
        const gCRect r = region.Rects()[k].Intersection(layer);
        if (r.IsEmpty())
            continue;
        rects.push_back(r);
        ClearCells(r);
        if (progress)
            (void)progress->Advance(1); // the cells must follow whatever the progress says
    }
    long failure = 0;
    for (long i = 0; i < StickerInstanceCount(); ++i)
    {
        for (const gCRect& r : rects)
        {
            const gCRect clip = r.Intersection(m_aInstances[size_t(i)].m_rcBounds);
            gCRect changed;
            // The first failure is kept as the answer while drawing goes on, so that one bad
            // sticker does not leave the others missing from the cleared area.
            if (!clip.IsEmpty())
                if (long e = AddStickerIntoLayer(i, clip, changed); e && !failure)
                    failure = e;
        }
        if (progress)
            (void)progress->Advance(1);
    }
    return failure;
}

// Brings cells, canvas, thumbnail and listeners up to date, in that order, since rendering needs
// the finished cells. A failure in compositing or rendering returns before the thumbnail change
// and the notice.
long CStickerLayer::RenderChangedStickerRegion(const CRegion& region, gCProgress* progress)
{
    if (long r = Recomposite(region, progress))
        return r;
    // One box around the whole region, so the render may also cover untouched ground between
    // separate rectangles.
    const gCRect bounds =
        region.GetBounds().Intersection(gCRect(0, 0, int32_t(Width()), int32_t(Height())));
    CCanvasFace* canvas = Canvas();
    if (!bounds.IsEmpty())
    {
        if (canvas)
            if (long r = canvas->Render(bounds, 0))
                return r;
        AccrueThumbnailChange(bounds);
    }
    if (canvas)
        (void)SetBackboneData(msgLayerChanged, canvas,
                              IndexInCanvas()); // a notice; nobody need answer
    return 0;
}

// Draws all instances from bottom to top, then makes the thumbnail. Nothing is cleared first, so
// the cells should be empty on entry or the stickers blend over the old picture. Unlike
// Recomposite, it stops at the first failure.
long CStickerLayer::RebuildLayer(gCProgress* progress)
{
    const gCRect layer(0, 0, int32_t(Width()), int32_t(Height()));
    for (long i = 0; i < StickerInstanceCount(); ++i)
    {
        gCRect changed;
        if (long r = AddStickerIntoLayer(i, layer, changed))
            return r;
        if (progress)
            (void)progress->Advance(1);
    }
    return RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
}

// --- Finding and erasing ---

long CStickerLayer::StickerAtPoint(const gCRPoint& point)
{
    const gCPoint at(int32_t(RoundFloatToLong(point.x)), int32_t(RoundFloatToLong(point.y)));
    // Runs from the top of the stack down, so the first hit is the uppermost sticker at the point.
    // With no hit the answer is -1.
    for (long i = StickerInstanceCount() - 1; i >= 0; --i)
        if (m_aInstances[size_t(i)].Hit(at))
            return i;
    return -1;
}

// Erases whole stickers, not pixels: those hit at the centre of the dab go, topmost first, and
// pressure decides how many. The layer must be the active one in the canvas, otherwise 6 is
// returned.
long CStickerLayer::DoEraserDab(const gCRPoint& centre, float radius, float /*softness*/,
                                float pressure, gCRect& changed)
{
    changed = gCRect();
    if (LayerLockAll() || PreservePixels())
        return Refuse();
    CCanvasFace* canvas = Canvas();
    if (!canvas)
        return 0;
    const long index = IndexInCanvas();
    if (index < 0 || canvas->ActiveLayerIndex() != index)
        return 6;
    // One pixel wider on each side than the rounded radius. The box is a cheap first filter; the
    // hit test at the centre decides.
    const gCRect box(int32_t(RoundFloatToLong(centre.x - radius)) - 1,
                     int32_t(RoundFloatToLong(centre.y - radius)) - 1,
                     int32_t(RoundFloatToLong(centre.x + radius)) + 1,
                     int32_t(RoundFloatToLong(centre.y + radius)) + 1);
    const gCPoint at(int32_t(RoundFloatToLong(centre.x)), int32_t(RoundFloatToLong(centre.y)));
    // Counts the stickers that may go beyond the first, which costs nothing. A pressure of 0.04
    // gives 2, so up to three are erased; a pressure of 0 still erases the top one.
    long budget = RoundFloatToLong(pressure * 50.0f);
    bool first = true;
    CRegion region;
    CUndoRecorder* undo = Undo();
    // Going backwards keeps the remaining indices right, since an erase shifts only the elements
    // after it.
    for (long i = StickerInstanceCount() - 1; i >= 0; --i)
    {
        // A reference into the list, so it is added to the region before the removal, after which
        // it no longer stands for this sticker.
        const gCRect& b = m_aInstances[size_t(i)].m_rcBounds;
        if (!(std::max(b.left, box.left) < std::min(b.right, box.right) &&
              std::max(b.top, box.top) < std::min(b.bottom, box.bottom)))
            continue;
        if (!m_aInstances[size_t(i)].Hit(at))
            continue;
        if (!first)
        {
            if (budget < 1)
                break;
            --budget;
        }
        first = false;
        (void)region.AddRect(b);
        if (undo)
            if (long r =
                    undo->ProtectStickerDeleted(index, i, &m_aInstances[size_t(i)].m_Variation))
                return r;
        (void)RemoveStickerInstance(i, 1); // an instance in the list always goes
    }
    if (region.IsEmpty())
        return 0;
    const gCRect layer(0, 0, int32_t(Width()), int32_t(Height()));
    // The removals blanked their whole bounds, so survivors overlapping them have holes. These are
    // filled from the bottom up, limited to the region so that intact cells are not blended a
    // second time.
    for (long i = 0; i < StickerInstanceCount(); ++i)
        for (long k = 0; k < region.GetCount(); ++k)
        {
            const gCRect clip = region.Rects()[k]
                                    .Intersection(m_aInstances[size_t(i)].m_rcBounds)
                                    .Intersection(layer);
            gCRect done;
            if (!clip.IsEmpty())
                (void)AddStickerIntoLayer(
                    i, clip, done); // a chunk short of memory draws less, nothing is lost
        }
    // A single box around all the erased stickers' bounds, for the caller to redraw; nothing is
    // rendered to the canvas here.
    changed = region.GetBounds();
    return 0;
}

