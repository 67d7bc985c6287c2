/*
 * Builds the import dialog's widget tree, paints its empty preview and grid lines, and follows the
 * mouse while a button is held on it. SetupRoot assembles everything under a root it still owns,
 * hands that root to the backdrop, then fills in what needs the finished tree and the default
 * folders. Controls find their way back through resource ids counted up from a first id, so a
 * press on a path field yields its map number. Dragging and button presses run a loop of their own
 * inside the callback until the left button is let go. The grid lines and the preview rectangle
 * both go through the shared map set.
 */
#include "CStickerImportDlg.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CHideCursor.h"
#include "CImNavBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3FileLocationManager.h"
#include "CRandom.h"
#include "CRoRectWidget.h"
#include "CShadWidget.h"
#include "CShinyWidget.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetEffectCutout.h"
#include "CWidgetEffectGlow.h"
#include "CWidgetEffectShadow.h"
#include "MessageIds.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// The OK and Cancel buttons are placed back from the right edge by this width, so a change here
// moves them too.
constexpr int32_t kImportRootWidth = 660;
constexpr int32_t kImportRootHeight = 380;
// Room around the preview on each side for grid lines: the 300 by 300 preview gets a 344 by 344
// holder.
constexpr int32_t kImportGridMargin = 22;

int32_t ImportRound(float v)
{
    return int32_t(std::lround(v));
}

gCPoint ImportPointerIn(const CWidget* widget)
{
    gCPoint at = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    widget->DesktopToLocal(at);
    return at;
}

// The far edges are outside: a widget 74 wide is hit at x 0 to 73.
bool ImportPointerOver(const CWidget* widget)
{
    const gCPoint at = ImportPointerIn(widget);
    return at.x >= 0 && at.y >= 0 && at.x < widget->ClientRect().Width() && at.y < widget->ClientRect().Height();
}

// Runs the application's beats while the left button is held, calling the
// step after each; between beats that change nothing it waits for an event
// or the 10 ms timer rather than spinning. False when the application went
// meanwhile.
template <class TStep> bool ImportWhileHeld(TStep step)
{
    // Kept to compare with the global pointer after each beat, so a vanished or replaced
    // application is noticed before it is asked about the button again.
    CAppBase* app = CAppBase::m_pApp;
    if (!app)
        return false;
    // The first step runs before the button is tested, so even a click already over gets one step.
    step();
    while (app->LButtonStillDown())
    {
        // The beat must come first: it is what may end the application, and the comparison then
        // looks at the pointer without using it.
        if (app->AppHeartbeat() != 0 || app != CAppBase::m_pApp)
            return false;
        if (!step())
            (void)app->WaitForEvent();
    }
    return true;
}

// Looks at the first under-effect alone. The type id is checked after the cast, so a derived
// effect that reports another id is refused, and callers must accept null.
CWidgetEffectShadow* ImportShadowOf(CWidget* widget)
{
    auto* effect = dynamic_cast<CWidgetEffectShadow*>(widget->EffectUnder(0));
    return effect && effect->TypeID() == CWidgetEffectShadow::kTypeID ? effect : nullptr;
}

// Makes a visible, inactive text and adds it to the parent. The text is deleted here when the
// parent refuses it, so a null answer leaves nothing to free; otherwise the parent has it and the
// pointer is just for further setup.
CTxWidget* ImportText(CWidget* parent, uint32_t id, const gCString& text, long size)
{
    auto* t = new CTxWidget;
    t->SetResourceID(int32_t(id));
    (void)t->SetFontPixelHeight(size, 0, 0);
    (void)t->SetText(text, 1, 0);
    (void)t->SetVisibility(1, 0);
    (void)t->SetActive(0);
    if (parent->AddChild(t, 0))
    {
        delete t;
        return nullptr;
    }
    return t;
}

// The smart pointer lets go after the parent has accepted the widget. On failure the widget is
// destroyed on return and the caller gets null, so the caller must not keep an earlier raw pointer
// to it.
template <class TWidget> TWidget* ImportAdd(CWidget* parent, std::unique_ptr<TWidget> widget)
{
    TWidget* raw = widget.get();
    if (parent->AddChild(raw, 0))
        return nullptr;
    widget.release();
    return raw;
}
} // namespace

long CStickerImportDlg::SetupRoot()
{
    CBackdrop* backdrop = MainBackdrop();
    // An existing tree counts as success, which makes repeated calls harmless: neither the tree
    // nor the default references are set up a second time.
    if (!backdrop || m_pRoot)
        return 0;
    auto root = std::make_unique<CRoRectWidget>();
    root->SetResourceID(int32_t(kRootID));
    root->SetName(gCString(u"Sticker Importer"));
    (void)root->SetSize(kImportRootWidth, kImportRootHeight, 0);
    (void)root->SetRadius(8.0f, 0, 0);
    (void)root->SetBorderColour(CPixel(0xFF000000u), 0, 0);
    (void)root->SetBorderWidth(2.0f, 0, 0);
    (void)root->SetTitleBarHeight(20.0f, 0, 0);
    (void)root->SetClientColour(CPixel(0xFFB0B0B0u), 1, 0);
    (void)root->SetCanGetFocus(1);
    auto shadow = std::make_unique<CWidgetEffectShadow>();
    (void)shadow->SetRadius(5.0f, 0);
    (void)shadow->ShadowOffset(gCPoint(3, 3), 0);
    (void)shadow->SetOpacity(90, 0);
    // An effect follows the same ownership rule as a child widget: released once it has been
    // accepted, destroyed by its smart pointer otherwise.
    if (root->AddEffectU(shadow.get(), 0, 0))
        return 5;
    shadow.release();
    (void)root->SetButtonDownL(DragProc, this);
    // The root is not yet on the backdrop, so a failure here destroys the half-built tree and
    // leaves m_pRoot null; a later call can start afresh.
    if (long r = BuildTree(root.get()))
        return r;
    if (backdrop->AddChild(root.get(), 0))
        return 5;
    // From here the member is a plain pointer to a widget the backdrop holds. It must be set
    // before the grid is drawn, because DrawGrid does nothing without it.
    m_pRoot = root.release();
    (void)m_pRoot->SetVisibility(0, 0);
    (void)SetPreviewBlank(0);
    (void)DrawGrid();
    gCFolderRef documents;
    // A missing documents folder is tolerated and the picture reference stays as it was, while
    // failure to get the sheet folder below is reported to the caller.
    if (gCFileIO::GetOSUserDocumentsFolder(&documents) == 0)
        (void)m_ImageRef.SetReference(documents.Reference());
    gCFolderRef sheets;
    if (long r = CQK3FileLocationManager::GetUserFolderForID(CQK3FileLocationManager::kStickerSheets, &sheets, 1))
        return r;
    // The folder's reference ends in its separator: the default name goes
    // straight after it.
    if (long r = m_SheetRef.SetReference(sheets.Reference() + Text(kNewSheetNameText)))
        return r;
    return 0;
}

// Answers 5 or the failing helper's code at the first failure. Widgets added up to then stay under
// the root, whose owner in SetupRoot cleans up.
long CStickerImportDlg::BuildTree(CRoRectWidget* root)
{
    if (!ImportText(root, 0, Text(kTitleText), 14))
        return 5;
    // The anchor of the layout: 300 by 300, with the map rows and the Load button 20 to its right
    // and the grid fields 10 below it. Moving it moves them as well.
    const gCRect preview(22, 40, 322, 340);
    auto image = std::make_unique<CImWidget>();
    image->SetResourceID(int32_t(kPreviewID));
    image->SetName(gCString(u"Preview"));
    if (image->SetImage(new CImage(preview.Width(), preview.Height()), 1, 0))
        return 5;
    (void)image->SetPosition(preview.left, preview.top, 0);
    (void)image->SetClientColour(CPixel(0xFF404048u), 0);
    (void)image->SetVisibility(1, 0);
    (void)image->SetActive(0);
    if (!ImportAdd(root, std::move(image)))
        return 5;
    // Starts at (0, 18) and reaches 22 pixels past the preview on every side. DrawGrid empties
    // this widget on each call, so nothing but grid lines should be put in it.
    auto holder = std::make_unique<CWidget>();
    holder->SetResourceID(int32_t(kGridHolderID));
    (void)holder->SetPosition(preview.left - kImportGridMargin, preview.top - kImportGridMargin, 0);
    (void)holder->SetSize(preview.Width() + 2 * kImportGridMargin, preview.Height() + 2 * kImportGridMargin, 0);
    (void)holder->SetVisibility(1, 0);
    (void)holder->SetActive(0);
    if (!ImportAdd(root, std::move(holder)))
        return 5;
    if (long r = AddMapRows(root, preview))
        return r;
    if (long r = AddGridFields(root, preview))
        return r;
    // With the present sizes OK covers x 488 to 560, Cancel 566 to 638 and Load 342 to 450, each
    // from y 308 to 350. Cancel therefore ends 22 short of the right edge, matching the preview's
    // left margin.
    const struct
    {
        uint32_t id, text;
        gCRect rect;
        uint32_t colour;
    } buttons[] = {
        {kOKID, kOKText, gCRect(kImportRootWidth - 172, preview.bottom - 32, kImportRootWidth - 100, preview.bottom + 10),
         0xFF70FF70u},
        {kCancelID, kCancelText,
         gCRect(kImportRootWidth - 94, preview.bottom - 32, kImportRootWidth - 22, preview.bottom + 10), 0xFFFF7070u},
        {kLoadSheetID, kLoadSheetText, gCRect(preview.right + 20, preview.bottom - 32, preview.right + 128, preview.bottom + 10),
         0xFF8080FFu},
    };
    for (const auto& b : buttons)
    {
        auto shiny = std::make_unique<CShinyWidget>();
        if (long r = SetupShiny(shiny.get(), b.rect, 18.0f, 4.0f, b.id, Text(b.text), 14, CPixel(b.colour)))
            return r;
        if (!ImportAdd(root, std::move(shiny)))
            return 5;
    }
    return 0;
}

// Lays out two groups of four rows, each a path field with a button beside it. From y 40, a
// heading puts the first rows at 62, 84, 106 and 128; the second heading is at 166 and its rows at
// 188 to 254. The last row ends at 274, clear of the buttons at 308.
long CStickerImportDlg::AddMapRows(CRoRectWidget* root, const gCRect& preview)
{
    const int32_t x = preview.right + 20;
    int32_t y = preview.top;
    for (long map = 0; map < CStickerMapSet::kMapCount; ++map)
    {
        if (map % 4 == 0)
        {
            if (map == 4)
                y += 16;
            CTxWidget* heading = ImportText(root, 0, Text(map == 0 ? kUpperLayerText : kLowerLayerText), 12);
            if (!heading)
                return 5;
            (void)heading->SetPosition(x, y, 0);
            y += 22;
        }
        auto field = std::make_unique<CRoRectWidget>();
        // Ids run on from the first one in map order; PathClick subtracts the same base to get the
        // map back, so the order must not change.
        field->SetResourceID(int32_t(kFirstPathFieldID + uint32_t(map)));
        (void)field->SetSize(216, 20, 0);
        (void)field->SetPosition(x, y, 0);
        (void)field->SetRadius(5.0f, 0, 0);
        (void)field->SetClientColour(CPixel(0xFFA0A0A0u), 1, 0);
        (void)field->SetVisibility(1, 0);
        // Added to each field at opacity 0, so a field starts unlit and lighting it later needs a
        // change of opacity rather than a new effect.
        auto glow = std::make_unique<CWidgetEffectGlow>();
        (void)glow->SetColour(CPixel(0xFFFFFF40u), 0);
        (void)glow->SetRadius(2.0f, 0);
        (void)glow->ShadowOffset(gCPoint(0, 0), 0);
        (void)glow->SetOpacity(0, 0);
        if (field->AddEffectU(glow.get(), 0, 0))
            return 5;
        glow.release();
        auto cutout = std::make_unique<CWidgetEffectCutout>();
        (void)cutout->SetRadius(2.0f, 0);
        if (field->AddEffectO(cutout.get(), 0, 0))
            return 5;
        cutout.release();
        (void)field->SetButtonDownL(PathClick, this);
        CRoRectWidget* placed = ImportAdd(root, std::move(field));
        if (!placed)
            return 5;
        // The text is a child of its field, so its position is relative to it. It is centred in
        // the field's 20 pixels: a text 14 high sits at y 3, and one taller than the field is held
        // at 0.
        CTxWidget* path = ImportText(placed, kFirstPathTextID + uint32_t(map), gCString(), 12);
        if (!path)
            return 5;
        (void)path->SetPosition(5, std::max(0, (20 - path->ClientRect().Height()) / 2), 0);
        auto button = std::make_unique<CShinyWidget>();
        const gCRect rect(x + 216 + 4, y, x + 216 + 74, y + 20);
        // Both groups share four captions: maps 2 and 6 show the same text and are told apart by
        // the heading above them.
        if (long r = SetupShiny(button.get(), rect, 8.0f, 2.5f, kFirstMapButtonID + uint32_t(map),
                                Text(kFirstMapKindText + uint32_t(map % 4)), 10, CPixel(0xFF8080FFu)))
            return r;
        if (!ImportAdd(root, std::move(button)))
            return 5;
        y += 22;
    }
    return 0;
}

// Adds a label, a rounded box and a numeric editor for columns, then for rows. The box takes the
// focus and draws the frame; the editor inside carries the id by which the number is found.
long CStickerImportDlg::AddGridFields(CRoRectWidget* root, const gCRect& preview)
{
    const struct
    {
        uint32_t field, label;
        int32_t x;
        const char16_t* prefix;
    } fields[] = {{kColumnsFieldID, kColumnsText, preview.left, u"X: "},
                  {kRowsFieldID, kRowsText, (preview.left + preview.right) / 2, u"Y: "}};
    for (const auto& f : fields)
    {
        CTxWidget* label = ImportText(root, 0, gCString(f.prefix) + Text(f.label), 12);
        if (!label)
            return 5;
        (void)label->SetPosition(f.x, preview.bottom + 10, 0);
        // Placed from the label's right edge, so the label must have its text and position first.
        // A longer translated text pushes the box along instead of running under it.
        auto box = std::make_unique<CRoRectWidget>();
        (void)box->SetSize(40, 20, 0);
        (void)box->SetPosition(label->ClientRect().right + 7, preview.bottom + 10, 0);
        (void)box->SetRadius(5.0f, 0, 0);
        (void)box->SetClientColour(CPixel(0xFFF0F0F0u), 1, 0);
        (void)box->SetCanGetFocus(1);
        (void)box->SetVisibility(1, 0);
        CRoRectWidget* placed = ImportAdd(root, std::move(box));
        if (!placed)
            return 5;
        auto edit = std::make_unique<CTxEdWidget>();
        edit->SetResourceID(int32_t(f.field));
        (void)edit->SetFontPixelHeight(12, 0, 0);
        (void)edit->SetNumeric(1, 0);
        // Three characters still allow numbers beyond kMaxTypedGrid, so the length limit does not
        // replace the range check made when the number is taken.
        edit->m_nMaxLength = 3;
        edit->m_pNotifyTarget = this;
        (void)edit->SetJustify(CTextRenderer::EJustify(2), 0, 0);
        (void)edit->SetCanGetFocus(1);
        (void)edit->SetSize(30, 20, 0);
        (void)edit->SetPosition(5, 0, 0);
        (void)edit->SetVisibility(1, 0);
        // A field that loses the focus tells the dialog as Return does.
        (void)edit->SetMessage(
            [](void* context, CWidget* widget, uint32_t id, void* data, uint64_t) -> long
            {
                // The data pointer names the widget that lost the focus; comparing it keeps the
                // editor from reporting a loss that belongs to another widget.
                if (id == msgFocusLost && data == widget)
                    (void)static_cast<CStickerImportDlg*>(context)->ProcessData(msgFocusLost, widget, 0, 1);
                return 0;
            },
            this);
        CTxEdWidget* shown = ImportAdd(placed, std::move(edit));
        if (!shown)
            return 5;
        // Keys and presses reach a widget only through ancestors that take
        // them: the editor asked for them before it had any, so its box and
        // the dialog are told now.
        (void)shown->EnableEvent(CWidget::kEventKeys | CWidget::kEventButtonL, 1);
        SetFieldNumber(f.field, f.field == kColumnsFieldID ? Columns() : Rows());
    }
    return 0;
}

// Paints a marbled, round-cornered image in the given colour and adds label, shadow and press
// handler. The widget is not added to a parent here: the caller does that after a 0. Answers 6
// without a widget and 5 when the image, label or shadow fails.
long CStickerImportDlg::SetupShiny(CShinyWidget* widget, const gCRect& rect, float radius, float depth, uint32_t id,
                                   const gCString& text, long textSize, CPixel colour)
{
    if (!widget)
        return 6;
    // One clear pixel is added on each side, and the position moves back by one to match: a 72 by
    // 42 rectangle at (488, 308) becomes a 74 by 44 widget at (487, 307).
    const int32_t w = rect.Width() + 2, h = rect.Height() + 2;
    (void)widget->SetVisibility(1, 0);
    // ShinyButtonDown reads this back as the resting depth when a press begins.
    widget->m_rBlurRadius = depth;
    (void)widget->SetPosition(rect.left - 1, rect.top - 1, 0);
    (void)widget->SetSize(w, h, 0);
    auto image = std::make_unique<CImage>(w, h);
    if (!image->HasPixels())
        return 5;
    {
        const CRandom noise;
        // The enclosing braces end the navigator's hold on the pixels before the image is handed
        // to the widget.
        CImNavBase nav(image.get(), nullptr);
        // The centre lies one pixel further in because of the clear border. The corner square
        // reaches just past it: radius 18 gives centre 19 and a square of 20 pixels.
        const float centre = radius + 1.0f;
        const int32_t corner = ImportRound(radius + 0.6f) + 1;
        for (int32_t y = 0; y < h; ++y)
        {
            auto* row = reinterpret_cast<CPixel*>(static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes);
            for (int32_t x = 0; x < w; ++x)
            {
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                {
                    row[x] = CPixel(0u);
                    continue;
                }
                // The rectangle's position goes into the noise coordinates, so buttons in
                // different places show different parts of the marble instead of the same pattern.
                const long m = noise.SSMarble((x + rect.left) * 60000, (y + rect.top) * 140000);
                // Turns the noise into the opacity of the white veins: 20100 gives 6432, divided
                // by 128 is 50. Negative noise gives 0, and values above about 102000 stop at 255.
                const auto alpha = uint32_t(std::clamp(long(0.32f * float(m)) / 128, 0L, 255L));
                CPixel white(0xFFFFFFFFu);
                white.SetAlpha(alpha);
                CPixel pixel = CPixel::Blend(colour, white);
                // Rounded corners: the pixel's distance from its corner's centre.
                const bool left = x < corner, right = x >= w - corner, top = y < corner, bottom = y >= h - corner;
                if ((left || right) && (top || bottom))
                {
                    // Inside the radius the pixel is kept, beyond radius + 1 it is cleared, and
                    // between them its alpha fades to soften the edge. For radius 18 and distance
                    // 18.5 the factor is 256 - 128 = 128, so an alpha of 255 becomes 127.
                    const float cx = left ? centre : float(w) - centre, cy = top ? centre : float(h) - centre;
                    const float d = std::hypot(float(x) - cx, float(y) - cy);
                    if (d > radius + 1.0f)
                        pixel = CPixel(0u);
                    else if (d >= radius)
                        pixel.SetAlpha(pixel.A() * uint32_t(256 - ImportRound(255.0f * (d - radius))) / 256);
                }
                row[x] = pixel;
            }
        }
    }
    // The image is still owned here if the widget refuses it, hence the release after the check.
    if (long r = widget->SetSourceImage(image.get(), 0))
        return r;
    image.release();
    (void)widget->MakeContents();
    (void)widget->SetOpaqueThreshold(128);
    widget->SetResourceID(int32_t(id));
    if (!text.IsEmpty())
    {
        CTxWidget* label = ImportText(widget, 0, text, textSize);
        if (!label)
            return 5;
        (void)label->SetPosition((w - label->ClientRect().Width()) / 2, (h - label->ClientRect().Height()) / 2, 0);
    }
    // The shadow's blur and offset both follow the depth: depth 4 gives an offset of 4, and 2.5
    // rounds to 3.
    auto shadow = std::make_unique<CWidgetEffectShadow>();
    (void)shadow->SetRadius(depth, 0);
    (void)shadow->ShadowOffset(gCPoint(ImportRound(depth), ImportRound(depth)), 0);
    (void)shadow->SetOpacity(180, 0);
    if (widget->AddEffectU(shadow.get(), 0, 0))
        return 5;
    shadow.release();
    return widget->SetButtonDownL(ShinyButtonDown, this);
}

// Writes the cross straight into the preview's own image, then resets the map set's image
// rectangle to the whole preview and tells the widget that its alpha has changed.
long CStickerImportDlg::SetPreviewBlank(long flag)
{
    auto* preview = dynamic_cast<CImWidget*>(Find(kPreviewID));
    if (!preview)
        return 22;
    CImage* image = preview->Image();
    if (!image || !image->HasPixels())
        return 5;
    const int32_t w = image->GetWidth(), h = image->GetHeight();
    // A smooth step from 255 on a diagonal down to 0 at 25.5 pixels off it.
    const auto step = [](int32_t d) -> uint32_t
    {
        // Smoothstep in 16-bit fixed point: distance 0 gives 255, 13 gives 123, and 26 or more
        // gives 0. The 64-bit type is needed because 65535 squared does not fit in 32 signed bits.
        const int32_t m = std::abs(10 * d);
        const int64_t o = m < 255 ? 65535 - 257 * int64_t(m) : 0;
        return uint32_t((o * o / 65536) * (196608 - 2 * o) / 16842752);
    };
    {
        CImNavBase nav(image, nullptr);
        if (!nav.IsLocked())
            return 5;
        for (int32_t y = 0; y < h; ++y)
        {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(nav.m_pPixels) + ptrdiff_t(y) * nav.m_nRowBytes);
            // Scaling by one over the square root of two makes e - f and e + f the pixel's
            // distances from the two diagonals through the centre.
            const float f = float(y - h / 2) * 0.70710677f;
            for (int32_t x = 0; x < w; ++x)
            {
                const float e = float(x - w / 2) * 0.70710677f;
                // The arms add up where they cross: the centre pixel would get 255 + 255. Without
                // the cap the sum would lose its high bits in the shift and leave a wrong alpha
                // there.
                const uint32_t alpha = std::min(255u, step(int32_t(std::lround(e - f))) + step(int32_t(std::lround(e + f))));
                row[x] = (alpha << 24) | 0x464650u;
            }
        }
    }
    m_MapSet.m_rcImage = preview->ClientRect();
    return preview->AlphaChanged(flag);
}

// Replaces the lines in the holder with those the map set works out for the holder's rectangle.
// Before the tree exists it does nothing and still answers 0, so it can be called at any time.
long CStickerImportDlg::DrawGrid()
{
    CWidget* holder = Find(kGridHolderID);
    if (!m_pRoot || !holder)
        return 0;
    (void)holder->RemoveChildren(0);
    const gCRect& at = holder->ClientRect();
    (void)m_MapSet.DrawGrid(gCPoint(at.left, at.top), gCPoint(at.Width(), at.Height()),
                            [holder](const gCRect& line)
                            {
                                // A line one pixel wide is taken as vertical and gets a different
                                // shadow side from a horizontal one.
                                auto widget = std::make_unique<CShadWidget>();
                                (void)widget->SetShadowLocation(line.Width() == 1 ? 3 : 12, 0);
                                (void)widget->SetClientColour(CPixel(0xFFC0C0C8u), 0);
                                (void)widget->SetPosition(line.left, line.top, 0);
                                (void)widget->SetSize(line.Width(), line.Height(), 0);
                                (void)widget->SetVisibility(1, 0);
                                // A line the holder refuses is destroyed and skipped; the rest are
                                // still drawn.
                                if (holder->AddChild(widget.get(), 0) == 0)
                                    widget.release();
                            });
    (void)holder->InvalidateClient(1);
    return 0;
}

// --- Widget callbacks ---

long CStickerImportDlg::DragProc(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    // Set before any early return, so the press counts as taken even when there is nothing to
    // drag.
    handled = widget;
    auto* self = static_cast<CStickerImportDlg*>(context);
    CBackdrop* backdrop = self ? self->MainBackdrop() : nullptr;
    CWidget* root = self ? self->m_pRoot : nullptr;
    if (!backdrop || !root || !root->Parent())
        return 0;
    CHideCursor hidden;
    (void)root->SetMeHighestPriority(1);
    // A larger, more distant shadow makes the dialog look lifted during the drag.
    CWidgetEffectShadow* shadow = ImportShadowOf(root);
    if (shadow)
    {
        (void)shadow->SetRadius(8.0f, 0);
        (void)shadow->ShadowOffset(gCPoint(5, 5), 1);
    }
    // Remembers whether this call made the root modal, so that the end of the drag undoes no more
    // than was done here.
    const bool modal = backdrop->DoModal(root) == 0;
    gCPoint last = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    CWidget* parent = root->Parent();
    (void)ImportWhileHeld(
        [&]() -> bool
        {
            const gCPoint now = CAppBase::m_pApp->CursorLoc();
            // An unmoved pointer reports no change, which lets the loop wait for an event instead
            // of spinning.
            if (now == last)
                return false;
            const gCRect& r = root->ClientRect();
            // Keeps the whole dialog inside its parent: in one 1000 wide, x stays within 0 to 340.
            // The inner maximum matters when the parent is smaller than the dialog, since
            // std::clamp needs its upper bound not to be below the lower.
            const int32_t x = std::clamp(r.left + now.x - last.x, 0, std::max(0, parent->Width() - r.Width()));
            const int32_t y = std::clamp(r.top + now.y - last.y, 0, std::max(0, parent->Height() - r.Height()));
            (void)root->SetPosition(x, y, 1);
            // Updated even when the position was clamped, so after pushing past an edge the dialog
            // follows as soon as the pointer turns back.
            last = now;
            return true;
        });
    // Modality may have changed while the loop ran the application, so it is ended just when the
    // root is still on top.
    if (modal && CBackdrop::TopModal() == root)
        (void)backdrop->EndModal();
    (void)root->InvalidateTotal(1);
    // Goes back to the radius and offset SetupRoot gave the shadow; change the numbers in both
    // places together.
    if (shadow)
    {
        (void)shadow->SetRadius(5.0f, 0);
        (void)shadow->ShadowOffset(gCPoint(3, 3), 1);
    }
    return 0;
}

long CStickerImportDlg::PathClick(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CStickerImportDlg*>(context);
    if (!self || !widget)
        return 0;
    // The field with id kFirstPathFieldID + 3 gives map 3. The handler must stay on path fields
    // alone, because another id would wrap to a meaningless number.
    const long map = long(uint32_t(widget->GetResourceID()) - kFirstPathFieldID);
    self->LightPathField(map);
    (void)self->UpdatePreview(map);
    return 0;
}

// Follows the press to its end: the button looks sunk while the pointer is over it and rises when
// the pointer leaves. The action runs after a release over the button, so sliding off cancels it.
long CStickerImportDlg::ShinyButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint&)
{
    handled = widget;
    auto* self = static_cast<CStickerImportDlg*>(context);
    auto* shiny = dynamic_cast<CShinyWidget*>(widget);
    if (!self || !shiny)
        return 0;
    CWidgetEffectShadow* shadow = ImportShadowOf(shiny);
    // The resting look is saved once, and both states are worked out from it, so repeated entering
    // and leaving does not shrink the shadow step by step.
    const float radius = shadow ? shadow->Radius() : 0.0f;
    const gCPoint offset = shadow ? shadow->Offset() : gCPoint();
    const float depth = shiny->m_rBlurRadius;
    // The first flag forces one drawing even when the pointer already matches the starting value
    // of over.
    bool over = false, first = true;
    const auto show = [&](bool pressed)
    {
        if (shadow)
        {
            (void)shadow->SetRadius(pressed ? radius * 0.5f : radius, 0);
            (void)shadow->ShadowOffset(pressed ? gCPoint(offset.x / 2, offset.y / 2) : offset, 0);
        }
        // A button of depth 4 goes to a blur of 3.2, a shadow radius of 2 and an offset of 2 while
        // pressed. The two stale flags must be set with it, as the look is built from this value.
        shiny->m_rBlurRadius = pressed ? depth * 0.8f : depth;
        shiny->m_fBlurMapStale = 1;
        shiny->m_fContentsStale = 1;
        (void)shiny->InvalidateClient(1);
    };
    const bool held = ImportWhileHeld(
        [&]() -> bool
        {
            const bool now = ImportPointerOver(shiny);
            if (now == over && !first)
                return false;
            first = false;
            over = now;
            show(now);
            return true;
        });
    // The resting look returns before the action runs, and also when the press is cancelled.
    show(false);
    // Here over holds the pointer's place at the last step. Nothing runs if the application went
    // or the release was outside.
    if (!held || !over)
        return 0;
    return self->RunButton(shiny);
}
