/*
 * Shows one pip for each pairing of a parameter (row) and an input (column), lets the user drag,
 * type, clear or invert its amount, and floats a fading overlay over the pip under the pointer.
 * The panel keeps no amounts of its own: single cells are read and written with msgVariantAmount,
 * and a full refresh takes them from the current tool. LocalSetup must come first, since it builds
 * the widgets, the text lists and the cell size that hit-testing and the overlay depend on. A drag
 * writes as it moves, while menu and prompt edits go through EditCells, which writes the changed
 * cells and then repaints all pips. GridHeart runs on the grid's heartbeat and drives both
 * hovering and the fade.
 */
#include "CQK3SprayVariantPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "CAppBase.h"
#include "CImNavBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CPixel.h"
#include "CQK3MenuInfo.h"
#include "CQK3Control.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CRoRectWidget.h"
#include "CStickerGun.h"
#include "CTextList.h"
#include "CTestLog.h"
#include "CTimeStep.h"
#include "CToolBase.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace sprayvariant
{
using P = CQK3SprayVariantPanel;

// Carries a pointer in the 64-bit value of a message. The receiver casts it back, so the object
// must outlive the call; the callers here pass locals, or elements of a vector that does not grow
// meanwhile.
int64_t SprayAddress(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A plain cast would cut towards
// zero and treat the two signs of an amount alike only by losing the fraction.
long SprayRound(double v)
{
    return long(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// Steps by the image's own row size in bytes, which need not be width times pixel size. The row
// number is widened before the multiplication so that a large image cannot overflow 32 bits.
uint8_t* SprayRow(const CImNavBase& nav, int32_t y)
{
    return static_cast<uint8_t*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes;
}

// A colour with each channel scaled by the mask value, keeping the alpha.
uint32_t SprayMasked(uint32_t colour, uint32_t alpha, uint32_t v)
{
    // Dividing by 256 keeps each product within 8 bits, so the shifts below cannot run into each
    // other. A full mask value loses one step: 255 * 255 / 256 is 254.
    const uint32_t r = ((colour >> 16) & 0xFFu) * v / 256u;
    const uint32_t g = ((colour >> 8) & 0xFFu) * v / 256u;
    const uint32_t b = (colour & 0xFFu) * v / 256u;
    return (alpha << 24) | (r << 16) | (g << 8) | b;
}
} // namespace sprayvariant
using namespace sprayvariant;

// --- The pip ---

CQK3SprayVariantPanel::CPipControl::CPipControl()
{
    m_rIdleOpacity = 128.0f;
    m_rRolloverOpacity = 240.0f;
    m_rStepTime = 1.0f;
    m_fRolloverHighlight = 1;
}

// Looked up afresh at each call, so no pointer can go stale. Null as long as the pip has no root,
// or when its cell has no such child.
CWidget* CQK3SprayVariantPanel::CPipControl::AmountWidget() const
{
    return Root() ? Root()->FindByID(uint32_t(kAmountID)) : nullptr;
}

// Hides the amount's picture and leaves the rest of the cell in view. SetValue ends in the same
// state for an amount near zero.
long CQK3SprayVariantPanel::CPipControl::SetEmptyDent(long redraw)
{
    if (CWidget* amount = AmountWidget())
        (void)amount->SetVisibility(0, redraw);
    return 0;
}

// Paints the amount as a pie into the pip's own picture, using the mask shared by all pips.
// Picture and mask are walked with the same indices, so a missing image or a difference in size
// leaves everything untouched.
long CQK3SprayVariantPanel::CPipControl::SetValue(float amount, long redraw)
{
    auto* widget = dynamic_cast<CImWidget*>(AmountWidget());
    CImage* image = widget ? widget->Image() : nullptr;
    CImage8* mask = m_imPip;
    if (!image || !mask || !image->HasPixels() || !mask->HasPixels() || image->GetWidth() != mask->GetWidth() ||
        image->GetHeight() != mask->GetHeight())
        return 0;
    // NaN has to be caught here, because std::clamp would let it through. Anything that rounds to
    // less than half a percent shows as empty: 0.004 hides the picture, 0.01 draws a thin wedge.
    if (std::isnan(amount) || std::fabs(amount) < 0.005f)
    {
        (void)widget->SetVisibility(0, redraw);
        return 0;
    }
    const float a = std::clamp(amount, -1.0f, 1.0f);
    const double m = std::fabs(double(a));
    // The sign chooses the pair of colours and the magnitude the size of the wedge, so 0.3 and
    // -0.3 have the same shape in different colours.
    const uint32_t filled = a > 0.0f ? 0xFFD3FF4Eu : 0xFFFF8888u;
    const uint32_t rest = a > 0.0f ? 0xFF7F992Fu : 0xFF9C4848u;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // Used for the softness of the wedge's edges alone. The round outline comes from the mask.
    const double radius = std::min(w, h) * 0.5 - 2.0;
    CImNavBase out(image, nullptr);
    CImNavBase in(mask, nullptr);
    for (int32_t i = 0; i < h; ++i)
    {
        auto* px = reinterpret_cast<uint32_t*>(SprayRow(out, i));
        const uint8_t* mv = SprayRow(in, i);
        for (int32_t j = 0; j < w; ++j)
        {
            // The alpha is read from the pixel and written back unchanged, so the outline laid
            // down in LocalSetup survives any number of repaints. Only the colour is made anew,
            // scaled by the mask.
            const uint32_t alpha = px[j] >> 24;
            const uint32_t v = mv[j];
            uint32_t colour = filled;
            // At a full 1.0 or -1.0 the angle is skipped and the whole disc takes the filled
            // colour; otherwise a soft edge would remain at the top, where the wedge begins and
            // ends.
            if (m < 1.0)
            {
                // The angle as a fraction of a turn, clockwise from the top: a pixel straight to
                // the right has dx < 0 and dy = 0, so atan2 gives -pi/2 and t is 0.25; straight
                // down is 0.5 and left is 0.75. An amount of 0.25 thus fills the upper right
                // quarter.
                const double dx = w / 2.0 - j, dy = i - h / 2.0;
                const double t = std::atan2(dx, dy) / (2.0 * M_PI) + 0.5;
                const double d = std::sqrt(dx * dx + dy * dy);
                // Half the width of the blended edge, as a fraction of a turn. It shrinks from
                // 0.008 near the centre to about 0.003 at the radius, so the edge does not fan out
                // as much as a fixed angle would. With e at zero one of the two tests below always
                // holds, and the division by 2e is never reached.
                const double e = d == 0.0 || radius <= 0.0 ? 0.0 : 0.008 / std::exp(d / radius);
                if (t <= m - e)
                    colour = filled;
                else if (t >= m + e)
                    colour = rest;
                else
                {
                    // Runs from 255 at t = m - e through 128 at t = m to 0 at t = m + e.
                    const long weight = SprayRound((m + e - t) * 255.0 / (2.0 * e));
                    // Stretches 0..255 to the 0..256 that the blend takes: 0 stays 0, 128 becomes
                    // 129 and 255 becomes 256, so that full weight gives the filled colour
                    // exactly.
                    const uint32_t k = uint32_t((uint64_t(std::clamp(weight, 0L, 255L)) * 8454401u) >> 23);
                    colour = CPixel::LerpPixel256(CPixel(rest), CPixel(filled), k).Value();
                }
            }
            px[j] = SprayMasked(colour, alpha, v);
        }
    }
    (void)widget->SetVisibility(1, 0);
    (void)widget->InvalidateTotal(0);
    // Without `redraw` the picture is just marked as changed. SetControls relies on this to fill
    // every pip and paint once at the end.
    if (redraw)
        (void)widget->PassRedraw();
    return 0;
}

// Follows the mouse in a loop of its own until the button comes up, so the message that started it
// does not return before then. `press` is in the same coordinates as CursorLoc. The first loop
// waits for a real movement and the second turns vertical travel into amounts, 100 pixels to 1.0.
long CQK3SprayVariantPanel::CPipControl::DragProc(gCPoint press)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return 0;
    for (;;)
    {
        if (!app->LButtonStillDown())
            return 0; // a press without movement changes nothing
        const gCPoint at = app->CursorLoc();
        // The pointer has to go at least 4 pixels in one direction, so a slightly unsteady click
        // does not alter the amount.
        if (std::abs(at.x - press.x) > 3 || std::abs(at.y - press.y) > 3)
            break;
        (void)app->AppHeartbeat();
    }
    // Measured from the press, not from where the threshold was passed: a drag that starts with 4
    // pixels upwards adds 0.04 in its first step.
    long previousY = press.y;
    for (;;)
    {
        const gCPoint at = app->CursorLoc();
        if (at.y != previousY)
        {
            // The amount is read again at each step, so the drag adds to what the tool holds now.
            // Travel past the limit is lost: from 0.95, 20 pixels up stops at 1.0, and 10 pixels
            // back down gives 0.90 at once.
            SVariantAmount record{m_nRow, m_nColumn, 0.0f, 1};
            (void)gCCmdTarget::GetBackboneDataStatic(msgVariantAmount, this, SprayAddress(&record));
            record.m_rAmount = std::clamp(record.m_rAmount + float(previousY - at.y) / 100.0f, -1.0f, 1.0f);
            record.m_fNotify = 1;
            (void)gCCmdTarget::SetBackboneDataStatic(msgVariantAmount, this, SprayAddress(&record));
            previousY = at.y;
        }
        // Tested after the movement has been applied, so the last stretch before the release still
        // counts.
        if (!app->LButtonStillDown())
            break;
        (void)app->AppHeartbeat();
    }
    return 0;
}

// --- The panel ---

CQK3SprayVariantPanel::CQK3SprayVariantPanel()
{
    m_nPanelID = kPanelID;
    m_fTitleMenu = 0;
    // The panel's own close box sits in the title bar instead.
    m_fCloseButton = 0;
    // BoostOverlay uses the fade without testing it, so it has to exist from the start. Each boost
    // sets its range and steps anew, and these values hold only until the first one.
    m_pFade = std::make_unique<CTimeStep>(0.0f, 1.0f, 40.0f, 0.1f, 1);
}

CQK3SprayVariantPanel::~CQK3SprayVariantPanel()
{
    // The controls let go of their widgets before the tree goes with the
    // pane.
    m_aPips.clear();
    m_aRowButtons.clear();
    m_aColumnButtons.clear();
    m_aControls.clear();
    m_pFrameButton.reset();
}

// The pips lie row by row, so with 3 columns row 2, column 1 is entry 7. Null outside the grid and
// for a cell that could not be built; such a cell keeps an empty entry, so that the ones after it
// stay in place.
CQK3SprayVariantPanel::CPipControl* CQK3SprayVariantPanel::Pip(long row, long column) const
{
    if (row < 0 || column < 0 || row >= m_nRows || column >= m_nColumns)
        return nullptr;
    const size_t at = size_t(row * m_nColumns + column);
    return at < m_aPips.size() ? m_aPips[at].get() : nullptr;
}

// The index is the position in the parameter list. An entry may be null where the label or its
// button could not be made.
CQK2Button* CQK3SprayVariantPanel::RowLabelButton(long index) const
{
    return index >= 0 && size_t(index) < m_aRowButtons.size() ? m_aRowButtons[size_t(index)].get() : nullptr;
}

CQK2Button* CQK3SprayVariantPanel::ColumnLabelButton(long index) const
{
    return index >= 0 && size_t(index) < m_aColumnButtons.size() ? m_aColumnButtons[size_t(index)].get() : nullptr;
}

// Rounding matters, since few hundredths are exact in a float: 0.29f times 100 is slightly below
// 29 and would be cut to 28.
long CQK3SprayVariantPanel::Percent(float amount)
{
    return SprayRound(double(amount) * 100.0);
}

// Turns an item's id into its position in the list, which is also its row or column in the grid.
// Gives -1 for an unknown list or id, and before the lists are loaded.
long CQK3SprayVariantPanel::GetListIndexForID(long listID, long itemID) const
{
    const CTextList* list = listID == kParameterList ? m_pParameters : listID == kInputList ? m_pInputs : nullptr;
    if (!list)
        return -1;
    for (long i = 0; i < list->GetCount(); ++i)
        if (list->ID(i) == itemID)
            return i;
    return -1;
}

// Draws a ring with soft edges into an 8-bit mask, or into the alpha byte of a 32-bit image, whose
// colours stay as they are. The radii are fractions of the larger side. Every pixel is written,
// those off the ring with 0. Gives 5 without pixels.
long CQK3SprayVariantPanel::AlphaCircle(CImageBase* image, float outer, float inner)
{
    if (!image || !image->HasPixels())
        return 5;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    const bool eight = image->GetBitsPerPixel() == 8;
    const double c = double(std::max(w, h) - 1);
    const double a = outer * c / 2.0 - 1.0, b = inner * c / 2.0 - 1.0;
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
    CImNavBase nav(image, nullptr);
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* row = SprayRow(nav, y);
        for (int32_t x = 0; x < w; ++x)
        {
            const double g2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const double g = std::sqrt(g2);
            long value = 0;
            // Compares squares to pick the pixels on the ring or within one pixel of it; the rest
            // keep 0. That extra pixel on each side is where the edge fades.
            if ((b - 1.0) * (b - 1.0) <= g2 && g2 <= (1.0 + a) * (1.0 + a))
            {
                // Full between the two radii, then falling by 255 per pixel: half a pixel beyond
                // the outer radius gives 255 - 127.5, rounded to 128.
                if (b <= g && g < a)
                    value = 255;
                else if (g < b)
                    value = SprayRound(255.0 - (b - g) * 255.0);
                else
                    value = SprayRound(255.0 - (g - a) * 255.0);
            }
            const auto v = uint8_t(std::clamp(value, 0L, 255L));
            if (eight)
                row[x] = v;
            else
                row[size_t(x) * 4 + 3] = v; // the alpha byte of a little-endian ARGB pixel
        }
    }
    return 0;
}

void CQK3SprayVariantPanel::DrawSpot(CImage& image, long x, long y)
{
    if (!image.HasPixels())
        return;
    CImNavBase nav(&image, nullptr);
    for (long j = y - 3; j <= y + 3; ++j)
        for (long i = x - 3; i <= x + 3; ++i)
        {
            // The spot may overlap the border of the image. Without this test the pixel address
            // would fall outside the buffer or in a neighbouring row.
            if (i < 0 || j < 0 || i >= image.GetWidth() || j >= image.GetHeight())
                continue;
            const long d = (i - x) * (i - x) + (j - y) * (j - y);
            auto* px = reinterpret_cast<uint32_t*>(SprayRow(nav, int32_t(j))) + i;
            if (d < 4)
                *px = 0xFFCBCBCBu;
            else if (d < 9)
            {
                const auto alpha = uint32_t(std::clamp(255L - (d - 2) * 255L, 0L, 255L));
                *px = CPixel::LerpPixel256(CPixel(*px), CPixel(0xFFCBCBCBu), alpha + (alpha >> 7)).Value();
            }
        }
}

// --- Set-up ---

long CQK3SprayVariantPanel::LocalSetup(int64_t)
{
    // Gives 24 without the host or the overlay's area, 22 without the frame or the title bar, and
    // 5 when the lists, the grid or the pip mask cannot be made. Failures further down cost a
    // single cell, label or button and do not stop the set-up.
    CWidget* host = m_pRoot ? m_pRoot->FindByID(uint32_t(kGridHostID)) : nullptr;
    CWidget* overlayArea = m_pRoot ? m_pRoot->FindByID(uint32_t(kOverlayAreaID)) : nullptr;
    if (!host || !overlayArea)
        return 24;
    m_pGridFrame = m_pRoot->FindByID(uint32_t(kGridFrameID));
    CWidget* titleBar = m_pPlatter ? m_pPlatter->FindByID(uint32_t(kTitleBarID)) : nullptr;
    if (!m_pGridFrame || !titleBar)
        return 22;
    // Room beside the grid for the overlay's labels.
    (void)m_pGridFrame->SetSize(m_pGridFrame->Width() + 62, m_pGridFrame->Height(), 0);
    (void)host->SetSize(host->Width() + 62, host->Height(), 0);

    // The title bar owns the box once AddChild returns 0; before that it is ours to delete. The
    // button is kept only when it could be set up, and the panel goes on without it otherwise.
    if (CWidget* close = CImWidget::CreateFromRes(kCloseBoxID, nullptr, nullptr))
    {
        if (titleBar->AddChild(close, 0) == 0)
        {
            auto button = std::make_unique<CQK2Button>();
            if (button->SetupRoot(close, this, 0, kCloseBoxID) == 0)
                m_pFrameButton = std::move(button);
        }
        else
            delete close;
    }

    // The counts of these two lists fix the shape of the grid, and the order of their items is the
    // order of rows and columns everywhere below.
    m_pParameters = CTextList::CreateSharedFromRes(kParameterList, nullptr, nullptr, nullptr);
    m_pInputs = CTextList::CreateSharedFromRes(kInputList, nullptr, nullptr, nullptr);
    if (!m_pParameters || !m_pInputs)
        return 5;
    m_nRows = m_pParameters->GetCount();
    m_nColumns = m_pInputs->GetCount();

    // Made after the host was widened, because it takes the host's size. On failure the pointer
    // goes back to null, which the methods that need the grid test for.
    m_pGrid = new CWidget;
    if (host->AddChild(m_pGrid, 0))
    {
        delete m_pGrid;
        m_pGrid = nullptr;
        return 5;
    }
    (void)m_pGrid->SetSize(host->Width(), host->Height(), 0);
    (void)m_pGrid->SetPosition(0, 0, 0);
    (void)m_pGrid->SetVisibility(1, 0);
    (void)m_pGrid->EnableEvent(0x17C, 0);
    (void)m_pGrid->SetHeartbeat(&CQK3SprayVariantPanel::GridHeart, this);
    // Asked again by every panel: the pool that owns it goes with the
    // application, and the pool gives back the one it holds.
    CPipControl::m_imPip = CImage8::CreateSharedFromRes(kPipMaskID, nullptr, nullptr);
    if (!CPipControl::m_imPip)
        return 5;

    // `x` and `y` are the corner of the next cell, and `bottom` is where the next row starts.
    // Cells are one pixel apart, which the hit test in GridHeart and the placing in BoostOverlay
    // both assume.
    long x = 0, y = 0, bottom = 0;
    for (long r = 0; r < m_nRows; ++r)
    {
        for (long c = 0; c < m_nColumns; ++c)
        {
            CWidget* cell = CWidget::CreateFromRes(kCellID, nullptr, nullptr);
            if (!cell)
            {
                // An empty entry stands in for the cell, since Pip finds its entries by counting.
                m_aPips.push_back(nullptr);
                continue;
            }
            if (m_pGrid->AddChild(cell, 0))
            {
                delete cell;
                m_aPips.push_back(nullptr);
                continue;
            }
            // The first cell built gives the size that hover and overlay use for the whole grid,
            // so all cells are taken to be equally large.
            if (m_nCellWidth == 0)
            {
                m_nCellWidth = cell->Width();
                m_nCellHeight = cell->Height();
            }
            (void)cell->SetPosition(x, y, 0);
            x += cell->Width() + 1;
            bottom = y + cell->Height() + 1;
            (void)cell->SetUserData(0, uint32_t(m_pParameters->ID(r)));
            (void)cell->SetUserData(1, uint32_t(m_pInputs->ID(c)));
            // The amount's picture: the mask's size, its alpha the mask.
            if (auto* amount = dynamic_cast<CImWidget*>(cell->FindByID(uint32_t(kAmountID))))
            {
                // Starts as black with the mask as its alpha; SetValue later replaces the colours
                // and keeps that alpha. The picture passes to the widget when SetImage returns 0
                // and is deleted here otherwise.
                auto* picture = new CImage(CPipControl::m_imPip->GetWidth(), CPipControl::m_imPip->GetHeight());
                if (picture->HasPixels())
                {
                    CImNavBase out(picture, nullptr), in(CPipControl::m_imPip, nullptr);
                    for (int32_t j = 0; j < picture->GetHeight(); ++j)
                    {
                        auto* px = reinterpret_cast<uint32_t*>(SprayRow(out, j));
                        const uint8_t* mv = SprayRow(in, j);
                        for (int32_t i = 0; i < picture->GetWidth(); ++i)
                            px[i] = uint32_t(mv[i]) << 24;
                    }
                }
                if (!picture->HasPixels() || amount->SetImage(picture, 0, 0))
                    delete picture;
                // The round gloss lies over the amount, as on the program's
                // other round buttons; a pip without it still shows its amount.
                (void)CQK3Control::CreateGlossEffect(amount, kPipGlossID, 0);
            }
            auto pip = std::make_unique<CPipControl>();
            // Positions in the lists, not ids. The drag and the hover send them as they are, while
            // the menus use the ids stored in the cell's user data.
            pip->m_nRow = int32_t(r);
            pip->m_nColumn = int32_t(c);
            if (pip->SetupRoot(cell, this, 0, kCellID))
            {
                (void)m_pGrid->RemoveChild(cell, 0);
                m_aPips.push_back(nullptr);
                continue;
            }
            m_aPips.push_back(std::move(pip));
        }
        x = 0;
        y = bottom;
    }

    // The overlay: half the grid's height, a ring of radius about h round
    // the hovered cell and its three labels.
    m_pOverlay = new CWidget;
    // At least 1, so that the ring's mask has a size even when no cell could be made.
    const long h = std::max(1, m_nCellHeight);
    (void)m_pOverlay->SetSize(m_pGrid->Width(), m_pGrid->Height() / 2, 0);
    (void)m_pOverlay->SetActive(0);
    (void)m_pOverlay->SetVisibility(0, 0);
    auto* ring = new CMaskWidget;
    ring->SetResourceID(int32_t(kRingID));
    (void)ring->SetClientColour(CPixel(kOverlayColour), 0);
    (void)ring->SetUserData(0, uint32_t(h));
    // Four cell heights square, which leaves room for the ring and for the strokes beyond it. With
    // h = 20 the mask is 80 pixels wide, and the fractions passed to AlphaCircle come out as radii
    // of 18.25 and 19.75.
    auto* ringMask = new CImage8(int32_t(4 * h), int32_t(4 * h));
    if (ringMask->HasPixels())
    {
        ringMask->Zero();
        (void)AlphaCircle(ringMask, float((2.0 * h + 1.5) / (4.0 * h - 1.0)), float((2.0 * h - 1.5) / (4.0 * h - 1.0)));
        CImNavBase nav(ringMask, nullptr);
        const long centre = 2 * h;
        // Two upright strokes, two pixels wide, from the ring outwards. With h = 20 they cover
        // rows 10 to 20 and 60 to 70, and there they meet the level strokes that SetDressLeft
        // draws.
        for (long j = h; j <= h + h / 2; ++j)
            for (long sign : {-1L, 1L})
            {
                const long row = centre + sign * j;
                if (row >= 0 && row < 4 * h)
                {
                    SprayRow(nav, int32_t(row))[centre - 1] = 255;
                    SprayRow(nav, int32_t(row))[centre] = 255;
                }
            }
    }
    if (!ringMask->HasPixels() || ring->SetImage(ringMask, 1, 0))
        delete ringMask;
    (void)ring->SetVisibility(1, 0);
    (void)ring->SetPosition((m_pOverlay->Width() - 4 * h) / 2, (m_pOverlay->Height() - 4 * h) / 2, 0);
    if (m_pOverlay->AddChild(ring, 0))
        delete ring;
    (void)SetDressLeft(1, m_nCellWidth / 2, 0);

    // The ids by which OverlayLabel finds the labels again. One that cannot be added is dropped,
    // and the overlay works without it.
    const uint32_t labels[] = {kBaseLabelID, kTestLabelID, kValueLabelID};
    for (long i = 0; i < 3; ++i)
    {
        auto* label = new CRoRectWidget;
        label->SetResourceID(int32_t(labels[i]));
        (void)label->SetClientColour(CPixel(kOverlayColour), 0, 0);
        (void)label->SetBorderColour(CPixel(kOverlayColour), 0, 0);
        (void)label->SetBorderWidth(0.0f, 0, 0);
        (void)label->SetRadius(10.0f, 0, 0);
        (void)label->SetSize(75, 20, 0);
        (void)label->SetPosition(20, 32 * i, 0);
        (void)label->SetActive(0);
        (void)label->SetVisibility(1, 0);
        if (m_pOverlay->AddChild(label, 0))
        {
            delete label;
            continue;
        }
        // The text is a placeholder: BoostOverlay fills in all three labels before it makes the
        // overlay visible. SetRoRectText expects this widget to be the label's first child.
        if (CTxWidget* text = CTxWidget::CreateFromRes(kOverlayTextID, nullptr, nullptr))
        {
            (void)text->SetOpacity(255, 0);
            (void)text->SetFontPixelHeight(12, 0, 0);
            (void)text->SetText(gCString(u"Wibble"), 1, 0);
            if (label->AddChild(text, 0))
                delete text;
        }
    }
    // Without an overlay the panel still works: BoostOverlay and GridHeart test for null and do
    // nothing.
    if (overlayArea->AddChild(m_pOverlay, 0))
    {
        delete m_pOverlay;
        m_pOverlay = nullptr;
    }
    (void)SetupTextBlocks();

    // The pane round the grid: the labels to its left and above it.
    const long rowAreaWidth = m_pRowArea ? m_pRowArea->Width() : 0;
    const long columnAreaHeight = m_pColumnArea ? m_pColumnArea->Height() : 0;
    // The same 39 is written out in the ResizeRoot call below, so the two have to change together.
    const long top = 39;
    if (m_pColumnArea)
        (void)m_pColumnArea->SetPosition(rowAreaWidth, top, 0);
    if (m_pRowArea)
        (void)m_pRowArea->SetPosition(0, top + columnAreaHeight, 0);
    (void)m_pGridFrame->SetPosition(rowAreaWidth, top + columnAreaHeight, 0);
    if (CWidget* note = m_pRoot->FindByID(uint32_t(kNoteID)))
        (void)note->SetPosition(rowAreaWidth + 10, top + columnAreaHeight + 10, 0);
    (void)ResizeRoot(m_pGridFrame->Width() + rowAreaWidth, m_pGridFrame->Height() + columnAreaHeight + 39 + 20);

    if (CWidget* options = m_pRoot->FindByID(uint32_t(kOptionsID)))
    {
        auto button = std::make_unique<CQK3PushButton>();
        if (button->SetupRoot(options, this, kOptionsLook, kOptionsID) == 0)
        {
            // Puts the button in the corner left of the column labels and above the row labels, 10
            // pixels from each. The limits in the next call keep it inside the pane when the
            // labels leave too little room.
            const long left = (m_pColumnArea ? m_pColumnArea->ClientRect().left : rowAreaWidth) - 10 - options->Width();
            const long up = (m_pRowArea ? m_pRowArea->ClientRect().top : top) - 10 - options->Height();
            (void)options->SetPosition(std::max(0L, left), std::max(top, up), 0);
            // Its presence in m_aControls also tells SetControls that the options button works and
            // may be shown.
            m_aControls.push_back(std::move(button));
        }
        else
            (void)options->SetVisibility(0, 0);
    }
    (void)RefreshFromTool(0); // without a grid the pane shows its note only
    return 0;
}

// Builds the labels, then shrinks or widens their two areas to the longest text, and last aligns
// the labels inside them. LocalSetup reads the sizes of the areas to place the grid, so this has
// to run before that. Does nothing, and still gives 0, when a needed piece is absent.
long CQK3SprayVariantPanel::SetupTextBlocks()
{
    m_pRowArea = m_pRoot ? m_pRoot->FindByID(uint32_t(kRowAreaID)) : nullptr;
    m_pColumnArea = m_pRoot ? m_pRoot->FindByID(uint32_t(kColumnAreaID)) : nullptr;
    if (!m_pGridFrame || !m_pParameters || !m_pInputs || !m_pRowArea || !m_pColumnArea)
        return 0;
    (void)m_pRowArea->SetSize(m_pRowArea->Width(), m_pGridFrame->Height(), 0);
    (void)m_pColumnArea->SetSize(m_pGridFrame->Width(), m_pColumnArea->Height(), 0);
    // Makes one label and gives back the button on its text, or null. `at` moves on along the area
    // by the label's size and one pixel, and `widest` gathers the longest text across it. A label
    // whose button fails stays as plain text.
    auto make = [this](int32_t labelID, CTextList* list, long i, bool column, long& at, long& widest)
    {
        std::unique_ptr<CQK2Button> result;
        CWidget* label = CWidget::CreateFromRes(labelID, nullptr, nullptr);
        CWidget* area = column ? m_pColumnArea : m_pRowArea;
        if (!label)
            return result;
        if (area->AddChild(label, 0))
        {
            delete label;
            return result;
        }
        auto* text = label->ChildCount() > 0 ? dynamic_cast<CTxWidget*>(label->Child(0)) : nullptr;
        if (text)
        {
            // Turned before the text is set and measured, because for a column the length of the
            // text is then its height.
            if (column)
                (void)text->SetOrientation(1, 0, 0);
            (void)text->SetText(list->GetTextByIndex(i), 1, 0);
            (void)text->SetUserData(0, uint32_t(list == m_pParameters ? kParameterList : kInputList));
            (void)text->SetUserData(1, uint32_t(list->ID(i)));
            if (column)
                (void)label->SetSize(label->Width(), text->Height(), 0);
            else
                (void)label->SetSize(text->Width(), label->Height(), 0);
            widest = std::max<long>(widest, column ? text->Height() : text->Width());
            // The button sits on the text widget, not on the label around it. HandleButtonClick
            // therefore finds the list and the item's id in the user data of the button's own
            // root.
            auto button = std::make_unique<CQK2Button>();
            if (button->SetupRoot(text, this, 0, column ? kColumnLabelTextID : kRowLabelTextID) == 0)
                result = std::move(button);
        }
        if (column)
        {
            (void)label->SetPosition(at, 0, 0);
            at += label->Width() + 1;
        }
        else
        {
            (void)label->SetPosition(0, at, 0);
            at += label->Height() + 1;
        }
        return result;
    };
    long at = 1, widestRow = 0;
    for (long i = 0; i < m_pParameters->GetCount(); ++i)
        m_aRowButtons.push_back(make(kRowLabelID, m_pParameters, i, false, at, widestRow));
    // The columns start again from the beginning of their own area.
    at = 1;
    long widestColumn = 0;
    for (long i = 0; i < m_pInputs->GetCount(); ++i)
        m_aColumnButtons.push_back(make(kColumnLabelID, m_pInputs, i, true, at, widestColumn));
    (void)m_pRowArea->SetSize(widestRow + 10, m_pRowArea->Height(), 0);
    (void)m_pColumnArea->SetSize(m_pColumnArea->Width(), widestColumn + 10, 0);
    // Row labels hug the grid: right-aligned in their area; column labels
    // sit on it.
    for (long i = 0; i < m_pRowArea->ChildCount(); ++i)
        if (CWidget* label = m_pRowArea->Child(i))
            (void)label->SetXPos(m_pRowArea->Width() - label->Width() - 4, 0);
    for (long i = 0; i < m_pColumnArea->ChildCount(); ++i)
        if (CWidget* label = m_pColumnArea->Child(i))
            (void)label->SetYPos(m_pColumnArea->Height() - label->Height() - 4, 0);
    return 0;
}

long CQK3SprayVariantPanel::DoPostShowOperations()
{
    // Where the grid's first pip lies on the screen, for tests of the
    // running program.
    if (CTestLog::IsOn() && m_pGrid && m_nCellWidth > 0)
    {
        gCPoint origin{0, 0};
        m_pGrid->LocalToDesktop(origin);
        CTestLog::Line(("spraygrid " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
                        std::to_string(m_nCellWidth) + " " + std::to_string(m_nCellHeight))
                           .c_str());
    }
    return 0;
}

// --- Following the tool ---

CToolBase* CQK3SprayVariantPanel::CurrentSpray() const
{
    // Asks for the type first and for the tool itself only when the type fits. Null for any other
    // tool, or when nobody supplies one.
    int32_t type = 0;
    (void)GetBackboneDataStatic(msgCurrentToolType, this, SprayAddress(&type));
    if (type != kSprayType)
        return nullptr;
    CToolBase* tool = nullptr;
    (void)GetBackboneDataStatic(msgCurrentTool, this, SprayAddress(&tool));
    return tool;
}

long CQK3SprayVariantPanel::RefreshFromTool(long redraw)
{
    return SetControls(CurrentSpray(), redraw);
}

// Without a tool the grid, its labels and the options button give way to the note. With one, each
// pip takes its amount directly from it. Gives 22 when there is no grid, after the visibility has
// been set.
long CQK3SprayVariantPanel::SetControls(CToolBase* tool, long redraw)
{
    const bool shown = tool != nullptr;
    if (m_pGridFrame)
        (void)m_pGridFrame->SetVisibility(shown, 0);
    if (m_pRowArea)
        (void)m_pRowArea->SetVisibility(shown, 0);
    if (m_pColumnArea)
        (void)m_pColumnArea->SetVisibility(shown, 0);
    // With no control the options button failed its set-up and LocalSetup hid it; showing it here
    // would bring back a button that does not respond.
    if (CWidget* options = m_pRoot ? m_pRoot->FindByID(uint32_t(kOptionsID)) : nullptr; options && !m_aControls.empty())
        (void)options->SetVisibility(shown, 0);
    if (CWidget* note = m_pRoot ? m_pRoot->FindByID(uint32_t(kNoteID)) : nullptr)
        (void)note->SetVisibility(!shown, 0);
    if (!m_pGrid)
        return 22;
    // A tool that is no CStickerGun leaves the grid in view with its pips empty and inactive.
    auto* spray = tool && tool->Type() == kSprayType ? dynamic_cast<CStickerGun*>(tool) : nullptr;
    for (const auto& pip : m_aPips)
    {
        if (!pip)
            continue;
        if (spray)
        {
            (void)pip->SetValue(spray->GetVariantTestAmount(pip->m_nRow, pip->m_nColumn), 0);
            (void)pip->SetActive(1, 1, 0);
        }
        else
        {
            (void)pip->SetEmptyDent(0);
            (void)pip->SetActive(0, 1, 0);
        }
    }
    // Everything above was changed without drawing, so the whole pane is painted once.
    if (redraw && m_pRoot)
    {
        (void)m_pRoot->InvalidateTotal(0);
        (void)m_pRoot->PassRedraw();
    }
    return 0;
}

// Takes a change made to one cell, such as a step of a drag, and raises the overlay there so that
// the new figure is seen. A NaN amount counts as zero. Cells outside the grid have no pip to
// update.
long CQK3SprayVariantPanel::SetSingleControl(float amount, long row, long column, long redraw)
{
    if (!m_pGrid)
        return 22;
    if (CPipControl* pip = Pip(row, column))
    {
        (void)pip->SetValue(std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f), 0);
        (void)pip->SetActive(1, 1, 0);
    }
    (void)BoostOverlay(row, column);
    if (redraw)
        (void)m_pGrid->PassRedraw();
    return 0;
}

// The record goes out with an amount of 0, so that is the result when nobody answers.
float CQK3SprayVariantPanel::ReadAmount(long row, long column) const
{
    SVariantAmount record{int32_t(row), int32_t(column), 0.0f, 1};
    (void)GetBackboneDataStatic(msgVariantAmount, this, SprayAddress(&record));
    return record.m_rAmount;
}

// Applies `edit` to the cells of one column, one row or their crossing; -1 stands for all columns
// or all rows. `edit` gets the old amount, sets the new one and tells whether the cell is to be
// written.
template <class Edit> long CQK3SprayVariantPanel::EditCells(long columnID, long rowID, long redraw, Edit edit)
{
    const long column = columnID == -1 ? -1 : GetListIndexForID(kInputList, columnID);
    const long row = rowID == -1 ? -1 : GetListIndexForID(kParameterList, rowID);
    // The cells that change, found first, so that only the last write asks
    // the tool to announce the change: once for the whole edit, whichever
    // cells changed.
    std::vector<SVariantAmount> writes;
    for (long r = 0; r < m_nRows; ++r)
    {
        if (row != -1 && r != row)
            continue;
        for (long c = 0; c < m_nColumns; ++c)
        {
            if (column != -1 && c != column)
                continue;
            // All cells are read before the first write. With three cells to change the records
            // carry the notify flags 0, 0 and 1.
            const float was = ReadAmount(r, c);
            float now = was;
            if (edit(was, now))
                writes.push_back({int32_t(r), int32_t(c), now, 0});
        }
    }
    if (!writes.empty())
        writes.back().m_fNotify = 1;
    for (SVariantAmount& record : writes)
        (void)SetBackboneDataStatic(msgVariantAmount, this, SprayAddress(&record));
    // Done even when nothing was written, so the pips match the tool after every edit.
    return RefreshFromTool(redraw);
}

// Limits the amount to -1..1 and takes NaN as zero: 150 typed into the prompt arrives as 1.5 and
// is stored as 1.0. Cells that already hold the value are not written, so clearing an empty grid
// announces nothing.
long CQK3SprayVariantPanel::SetItemValues(float amount, long columnID, long rowID, long redraw)
{
    const float value = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
    (void)EditCells(columnID, rowID, redraw, [value](float was, float& now)
                    {
                        now = value;
                        return was != value;
                    });
    return 0;
}

// The range is the same on both sides of zero, so a negated amount needs no limit. Zeros are left
// out, which also keeps a negative zero from being stored.
long CQK3SprayVariantPanel::InvertItemValues(long columnID, long rowID, long redraw)
{
    (void)EditCells(columnID, rowID, redraw, [](float was, float& now)
                    {
                        now = -was;
                        return was != 0.0f;
                    });
    return 0;
}

// --- The overlay ---

CWidget* CQK3SprayVariantPanel::OverlayLabel(uint32_t id) const
{
    // Looks through the overlay's direct children, so the ring is found by its id in the same way
    // as the labels.
    if (!m_pOverlay)
        return nullptr;
    for (long i = 0; i < m_pOverlay->ChildCount(); ++i)
        if (CWidget* child = m_pOverlay->Child(i); child && uint32_t(child->GetResourceID()) == id)
            return child;
    return nullptr;
}

// Gives an empty string when the overlay, the label or its text does not exist.
gCString CQK3SprayVariantPanel::OverlayText(uint32_t labelID) const
{
    CWidget* label = OverlayLabel(labelID);
    auto* text = label && label->ChildCount() > 0 ? dynamic_cast<CTxWidget*>(label->Child(0)) : nullptr;
    return text ? text->String() : gCString();
}

// Redraws the two level strokes that lead from the upright ones to the labels, to the left or to
// the right. It also records the side, which SetRoRectText reads, so it has to run before the
// labels are placed. Gives 22 when there is no ring to draw on.
long CQK3SprayVariantPanel::SetDressLeft(long left, long length, long redraw)
{
    auto* ring = dynamic_cast<CMaskWidget*>(OverlayLabel(kRingID));
    CImage8* mask = ring ? ring->Image() : nullptr;
    if (!m_pOverlay || !ring || !mask || !mask->HasPixels())
        return 22;
    m_fLabelsLeft = left ? 1 : 0;
    // The cell height that LocalSetup left in the ring's user data, from which the mask was drawn.
    const long h = long(ring->GetUserData(0));
    const long centre = mask->GetWidth() / 2;
    const long centreRow = mask->GetHeight() / 2;
    CImNavBase nav(mask, nullptr);
    // With h = 20 in a mask of 80 rows these are rows 9 and 10, and rows 69 and 70. Each row is
    // cleared in full to remove the strokes of the other side; the ring reaches only about h from
    // the centre and is not touched.
    for (const long first : {centreRow - h * 3 / 2 - 1, centreRow + h * 3 / 2 - 1})
        for (long row = first; row < first + 2; ++row)
        {
            if (row < 0 || row >= mask->GetHeight())
                continue;
            uint8_t* line = SprayRow(nav, int32_t(row));
            std::memset(line, 0, size_t(mask->GetWidth()));
            for (long k = 0; k <= length; ++k)
            {
                const long x = left ? centre - k : centre + k;
                if (x >= 0 && x < mask->GetWidth())
                    line[x] = 255;
            }
        }
    (void)ring->AlphaChanged(0);
    if (redraw)
        (void)m_pOverlay->PassRedraw();
    return 0;
}

// Fits the label to its text with 7 pixels on each side and places it beside the overlay's centre,
// `dx` away from it and `dy` below. Text first, then size, then position, because each step needs
// the one before.
long CQK3SprayVariantPanel::SetRoRectText(long labelID, const gCString& text, long dx, long dy)
{
    CWidget* label = OverlayLabel(uint32_t(labelID));
    auto* field = label && label->ChildCount() > 0 ? dynamic_cast<CTxWidget*>(label->Child(0)) : nullptr;
    if (!field)
        return 22;
    (void)field->SetText(text, 1, 0);
    (void)label->SetSize(field->Width() + 14, label->Height(), 0);
    (void)field->SetXPos(7, 0);
    // On the left it is the label's right edge that keeps the distance. In an overlay 300 wide,
    // with dx = 20 and a label of 60, x is 70 on the left and 170 on the right.
    const long x = m_fLabelsLeft ? m_pOverlay->Width() / 2 - dx - label->Width() : m_pOverlay->Width() / 2 + dx;
    const long y = dy + m_pOverlay->Height() / 2 - label->Height() / 2;
    (void)label->SetPosition(x, y, 0);
    return 0;
}

// Centres the overlay on a cell, fills in its labels and starts its fade from full again.
// GridHeart calls it at each beat while the pointer is on a pip, so the overlay stays opaque there
// and fades once the calls stop.
long CQK3SprayVariantPanel::BoostOverlay(long row, long column)
{
    if (!m_pOverlay || !m_pGrid || !m_pGridFrame)
        return 0;
    if (!m_pParameters || !m_pInputs)
        return 5;
    // The middle of the cell within the grid: with cells 30 wide, column 2 gives 2 * 31 + 15 = 77.
    const long x = column * (m_nCellWidth + 1) + m_nCellWidth / 2;
    const long y = row * (m_nCellHeight + 1) + m_nCellHeight / 2;
    gCPoint centre{int32_t(x), int32_t(y)};
    m_pGridFrame->LocalToParent(centre);
    (void)m_pOverlay->SetPosition(centre.x - m_pOverlay->Width() / 2 + 1, centre.y - m_pOverlay->Height() / 2 + 1, 0);

    const long frameWidth = m_pGridFrame->Width();
    // Shares the frame among one more than the number of columns, so an empty list cannot cause a
    // division by zero. A frame of 304 with 4 inputs gives 60, and both the strokes and the labels
    // then use half of that, 30.
    const long s = (frameWidth - 4) / (m_pInputs->GetCount() + 1);
    const long v = (m_pGridFrame->Height() - 4) / (m_pParameters->GetCount() + 1);
    // Near the left edge the labels go to the right and near the right edge to the left. Anywhere
    // between they keep their side, so they do not jump about as the pointer crosses the grid. In
    // a frame of 304 the left side is chosen from x = 201.
    if (x <= 99 && m_fLabelsLeft)
        (void)SetDressLeft(0, s / 2, 1);
    else if (x > frameWidth - 4 - 100 && !m_fLabelsLeft)
        (void)SetDressLeft(1, s / 2, 1);

    const float amount = ReadAmount(row, column);
    gCString value;
    value.Format(u"%d", int(Percent(amount)));
    value += gCString(u"%");
    (void)SetRoRectText(long(kBaseLabelID), m_pParameters->GetTextByIndex(row), s / 2, 0);
    (void)SetRoRectText(long(kTestLabelID), m_pInputs->GetTextByIndex(column), s / 2, -3 * v / 2);
    (void)SetRoRectText(long(kValueLabelID), value, s / 2, 3 * v / 2);
    // This runs at every beat while the pointer rests on a pip, so a line is logged only when the
    // cell or its percentage has changed.
    if (CTestLog::IsOn() && (row != m_nLoggedRow || column != m_nLoggedColumn || Percent(amount) != m_nLoggedPercent))
    {
        m_nLoggedRow = int32_t(row);
        m_nLoggedColumn = int32_t(column);
        m_nLoggedPercent = int32_t(Percent(amount));
        CTestLog::Line(("sprayvalue " + std::to_string(row) + " " + std::to_string(column) + " " +
                        std::to_string(m_nLoggedPercent))
                           .c_str());
    }

    // 255 down to 0 in steps of 12.75 every 40 ms, eased: 800 ms.
    m_pFade->m_nCurve = CTimeStep::kSmooth;
    m_pFade->m_rStart = 255.0f;
    m_pFade->m_rEnd = 0.0f;
    m_pFade->m_rStepSize = 12.75f;
    m_pFade->m_rStepInterval = 40.0f;
    m_pFade->SetVal(255.0f);
    // GridHeart compares with this and touches the widget only when the opacity differs.
    m_nOverlayOpacity = 255;
    (void)m_pOverlay->SetOpacity(255, 0);
    (void)m_pOverlay->SetVisibility(1, 0);
    (void)m_pOverlay->InvalidateTotal(0);
    return 0;
}

// The grid's heartbeat, with the panel as its context. It first looks for a pip under the pointer
// and raises the overlay there, then moves the fade on by the clock, so hovering needs no mouse
// messages.
long CQK3SprayVariantPanel::GridHeart(void* context, CWidget*)
{
    auto* panel = static_cast<CQK3SprayVariantPanel*>(context);
    if (!panel || !panel->m_pOverlay)
        return 0;
    if (CAppBase* app = CAppBase::m_pApp; app && panel->m_pGrid && panel->m_pGrid->Visible())
    {
        gCPoint at = app->CursorLoc();
        panel->m_pGrid->DesktopToLocal(at);
        // The pips lie on a regular grid a pixel apart: the cell under the
        // pointer, when it is on a pip rather than in a gap.
        const long pitchX = panel->m_nCellWidth + 1, pitchY = panel->m_nCellHeight + 1;
        // With cells 30 wide the pitch is 31: x = 61 leaves 30 and falls in the gap, x = 62 is the
        // start of column 2. Negative positions are refused first, since division cuts towards
        // zero and -5 / 31 would count as column 0. Pip refuses those beyond the last cell.
        if (at.x >= 0 && at.y >= 0 && panel->m_nCellWidth > 0 && at.x % pitchX < panel->m_nCellWidth &&
            at.y % pitchY < panel->m_nCellHeight)
            if (CPipControl* pip = panel->Pip(at.y / pitchY, at.x / pitchX); pip && pip->Root() &&
                                                                            pip->Root()->Visible())
                (void)panel->BoostOverlay(pip->m_nRow, pip->m_nColumn);
    }
    CTimeStep* fade = panel->m_pFade.get();
    // Once the fade has stopped its last value is used, so the overlay stays as the fade left it.
    const float now = fade->m_fRunning ? fade->CalcVal() : fade->m_rCurrent;
    const long opacity = std::clamp(SprayRound(double(now)), 0L, 255L);
    (void)panel->m_pOverlay->SetVisibility(opacity > 0, 0);
    if (opacity != panel->m_nOverlayOpacity)
    {
        panel->m_nOverlayOpacity = opacity;
        (void)panel->m_pOverlay->SetOpacity(uint32_t(opacity), 0);
        (void)panel->m_pOverlay->InvalidateTotal(0);
    }
    return 0;
}

// --- Messages, clicks and menus ---

long CQK3SprayVariantPanel::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    // Cases that repaint from the tool do so at once. Messages from controls are passed on by
    // kind, and a control of another class becomes null in the cast and is ignored by the
    // handlers.
    switch (id)
    {
    // The value is the type of the tool chosen. Any type but the spray's clears the grid without
    // asking for the tool.
    case msgSelectTool:
        (void)SetControls(value == kSprayType ? CurrentSpray() : nullptr, 1);
        return 0;
    case msgResetTool:
    case msgToolSettingsLoaded:
        (void)RefreshFromTool(1);
        return 0;
    case msgControlPressed:
    {
        // The void pointer is cast without a check, so senders of the control messages must pass
        // exactly a CQK2Control pointer. The dynamic_cast after it sorts out the kind of control.
        auto* control = static_cast<CQK2Control*>(const_cast<void*>(data));
        if (auto* pip = dynamic_cast<CPipControl*>(control); pip && pip->ID() == kCellID && CAppBase::m_pApp)
            return pip->DragProc(CAppBase::m_pApp->CursorLoc());
        return 0;
    }
    case msgControlClicked:
        return HandleButtonClick(dynamic_cast<CQK2Button*>(static_cast<CQK2Control*>(const_cast<void*>(data))));
    case msgControlRightClicked:
        return HandleButtonRClick(dynamic_cast<CQK2Button*>(static_cast<CQK2Control*>(const_cast<void*>(data))));
    case msgPromptAccepted:
    {
        // The answer is a whole percentage: "35" becomes 0.35. It goes to the cells that
        // AskForAmount noted when the prompt was opened.
        const auto* text = reinterpret_cast<const gCString*>(intptr_t(value));
        if (!text)
            return 0;
        (void)SetItemValues(float(text->Int32()) / 100.0f, m_nPromptColumnID, m_nPromptRowID, 1);
        return 2;
    }
    case msgVariantAmount:
    {
        // Messages that carry the panel itself are skipped, because EditCells sends those and
        // refreshes all pips afterwards. A drag is sent by the pip, so its steps can pass and
        // update the picture.
        const auto* record = reinterpret_cast<const SVariantAmount*>(intptr_t(value));
        if (!flag || data == this || !record)
            return 0;
        (void)SetSingleControl(record->m_rAmount, record->m_nRow, record->m_nColumn, 1);
        return 0;
    }
    default:
        return 0;
    }
}

long CQK3SprayVariantPanel::HandleButtonClick(CQK2Button* button)
{
    if (!button)
        return 0;
    switch (button->ID())
    {
    case kCloseBoxID:
        if (CQK3UIManagerFace* ui = UIManager())
            (void)ui->ExecuteCommand(kCmdToggle, 0, this, 1); // the command reports its own failures
        return 2;
    case kOptionsID:
        ShowMenu(kOptionsMenu, button->Root(), -1, -1, false);
        return 2;
    case kRowLabelTextID:
    case kColumnLabelTextID:
    {
        CWidget* text = button->Root();
        // One slot tells which list the label belongs to and the other holds the item's id. A
        // column label gives its id and -1 for the row, so the menu acts on the whole column, and
        // a row label does the reverse. The cast to int32_t restores the sign of an id stored as
        // unsigned.
        const long listID = long(text->GetUserData(0));
        const long itemID = long(int32_t(text->GetUserData(1)));
        ShowMenu(kLabelMenu, text, listID == kInputList ? itemID : -1, listID == kParameterList ? itemID : -1,
                 false);
        return 2;
    }
    default:
        return 0;
    }
}

long CQK3SprayVariantPanel::HandleButtonRClick(CQK2Button* button)
{
    auto* pip = dynamic_cast<CPipControl*>(button);
    if (!pip || !pip->Root())
        return 0;
    CWidget* cell = pip->Root();
    // Compared with exact zero, unlike the picture: an amount of 0.003 shows as empty but can
    // still be cleared or inverted.
    const bool zero = ReadAmount(pip->m_nRow, pip->m_nColumn) == 0.0f;
    ShowMenu(kPipMenu, cell, long(int32_t(cell->GetUserData(1))), long(int32_t(cell->GetUserData(0))), zero);
    return 2;
}

void CQK3SprayVariantPanel::ShowMenu(long menu, CWidget* anchor, long columnID, long rowID, bool zeroCell)
{
    // Kept before the menu opens, because HandleLocalPopupSelection gets just the menu and the
    // item and reads the target from here.
    m_nMenuColumnID = int32_t(columnID);
    m_nMenuRowID = int32_t(rowID);
    CQK3MenuManagerFace* menus = MenuManager();
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = int32_t(menu);
    info.m_nMenuID = int32_t(menu);
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    if (menu != kOptionsMenu)
    {
        info.m_aCustomData.push_back({kColumnKey, int64_t(columnID)});
        info.m_aCustomData.push_back({kRowKey, int64_t(rowID)});
    }
    // Nothing to clear or invert in an empty cell.
    if (zeroCell)
        info.m_aDisabled = {kItemClearCell, kItemInvertCell};
    (void)menus->DoPopupMenu(&info, this); // a menu that cannot show leaves everything as it was
}

void CQK3SprayVariantPanel::AskForAmount(long columnID, long rowID, const gCString& text)
{
    // Kept apart from the menu's target: the answer comes back later in a message, and a menu
    // opened meanwhile must not redirect it. -1 for both means the whole grid.
    m_nPromptColumnID = int32_t(columnID);
    m_nPromptRowID = int32_t(rowID);
    CQK3UIManagerFace* ui = UIManager();
    if (!ui)
        return;
    CQK3StringPromptSetup setup(int32_t(kPromptTitle), gCPoint(-1, -1), text, CQK3StringPromptSetup::kWholeNumbers,
                                gCString(), 0, 0);
    (void)ui->ExecuteCommand(kCmdShowStringPrompt, SprayAddress(&setup), this, 1); // the prompt reports its failures
}

long CQK3SprayVariantPanel::HandleLocalPopupSelection(long menu, long item)
{
    // The target noted by ShowMenu. The options menu ignores it and passes -1 for both, while the
    // pip menu names one cell and a label menu leaves one of the two at -1.
    const long column = m_nMenuColumnID, row = m_nMenuRowID;
    switch (menu)
    {
    case kOptionsMenu:
        switch (uint32_t(item))
        {
        case kItemPromptAll:
            AskForAmount(-1, -1, gCString(u"0"));
            break;
        case kItemClearAll:
            (void)SetItemValues(0.0f, -1, -1, 1);
            break;
        case kItemInvertAll:
            (void)InvertItemValues(-1, -1, 1);
            break;
        // Both items send the same reset and differ in its value, 0 or 1. The amounts change in
        // the tool without passing through the panel, so the pips are read again afterwards.
        case kItemDefaults:
        case kItemTiltDefaults:
            (void)SetBackboneData(msgResetVariant, this, uint32_t(item) == kItemDefaults ? 0 : 1);
            (void)RefreshFromTool(1);
            break;
        default:
            break;
        }
        return 2;
    case kPipMenu:
        switch (uint32_t(item))
        {
        case kItemInvertCell:
            (void)InvertItemValues(column, row, 1);
            break;
        case kItemClearCell:
            (void)SetItemValues(0.0f, column, row, 1);
            break;
        case kItemPromptCell:
        {
            // The prompt opens with the cell's present percentage, so an amount of -0.4 is offered
            // as -40. An id that is not in its list is offered as 0.
            const long r = GetListIndexForID(kParameterList, row), c = GetListIndexForID(kInputList, column);
            gCString text;
            text.Format(u"%d", int(Percent(r >= 0 && c >= 0 ? ReadAmount(r, c) : 0.0f)));
            AskForAmount(column, row, text);
            break;
        }
        default:
            break;
        }
        return 2;
    // The item ids are those of the options menu, but here they apply to one row or one column.
    case kLabelMenu:
        switch (uint32_t(item))
        {
        case kItemInvertAll:
            (void)InvertItemValues(column, row, 1);
            break;
        case kItemClearAll:
            (void)SetItemValues(0.0f, column, row, 1);
            break;
        case kItemPromptAll:
            AskForAmount(column, row, gCString(u"0"));
            break;
        default:
            break;
        }
        return 2;
    default:
        return 0;
    }
}

// Has to run before the panel is asked for by its id. Each call of the maker creates a new panel,
// which passes to the caller.
void RegisterSprayVariantPanel()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3SprayVariantPanel::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3SprayVariantPanel; });
}
