/*
 * Keeps a layer whose pixels are drawn from editable rich text, and carries that text between
 * screen, files and undo records. The editor's box is placed by its centre: the document's centre
 * plus m_ptTextOrigin, turned by m_rTextRotation, which counts whole turns. After a text change
 * UpdateLayerChangedArea shifts the origin to keep the text anchored, then repaints old and new
 * bounds. Saving writes the text as RTF, then origin and rotation, and loading relies on that
 * order.
 */
#include "CTextLayer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CDynamicTransformInfo.h"
#include "CLayerFactory.h"
#include "CQK3ProjectIOFace.h"
#include "CRTFParser.h"
#include "CRegion.h"
#include "CRichTextClipboardQuery.h"
#include "CRichTextFontList.h"
#include "CUndoTextSideFile.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "STextLayerSettings.h"
#include "gCPersistencyUtils.h"

namespace
{
CCanvas* TheCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
}

// Rotates about (0, 0): an angle of pi/2 takes (1, 0) to (0, 1). Going from editor to document
// uses a negative angle, and going back the same angle positive.
gCRPoint Turn(const gCRPoint& p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return gCRPoint(float(p.x * c - p.y * s), float(p.x * s + p.y * c));
}

[[maybe_unused]] float Frac(float x)
{
    float f = std::fmod(x, 1.0f);
    return f < 0 ? f + 1.0f : f;
}

// Texts too long for the fixed-size undo property record go to the undo
// manager's side file; the record's padding names them by this mark and the
// file's key.
constexpr uint32_t kSideMagic = 0x54585344; // 'TXSD'

// Leaves bytes empty for an empty stream; a negative length counts as empty too.
long StreamBytes(gCMemFile& stream, std::vector<uint8_t>& bytes)
{
    const int64_t n = stream.Length();
    bytes.resize(size_t(std::max<int64_t>(n, 0)));
    if (long e = stream.Rewind())
        return e;
    return n > 0 ? stream.ReadBlock(bytes.data(), n) : 0;
}

CLayerBase* MakeTextLayer()
{
    return new CTextLayer;
}
} // namespace

void RegisterTextLayerMaker()
{
    (void)CLayerFactory::RegisterMaker(CLayerBase::kLayerText, &MakeTextLayer);
    // Pasting text makes or fills text layers, so the question whether there
    // is text to paste is answered by the same code.
    CRichTextClipboardQuery::Install();
}

CTextLayer::CTextLayer() : m_Editor(this) {}

CTextLayer::~CTextLayer() = default;

gCPoint CTextLayer::EditorSize() const
{
    return gCPoint(m_Editor.ClientRect().Width(), m_Editor.ClientRect().Height());
}

gCRect CTextLayer::Widened(const gCRRect& r)
{
    return gCRect(int32_t(std::lround(r.left - 1)), int32_t(std::lround(r.top - 1)),
                  int32_t(std::lround(r.right + 1)), int32_t(std::lround(r.bottom + 1)));
}

long CTextLayer::RefuseContent()
{
    return SetUIData(msgLayerLocked, nullptr, 0);
}

// The document's size stands in only when both sides are 0 and the caller asks for it; with no
// canvas the zeros stay.
void CTextLayer::PlacementSize(float& w, float& h, bool documentWhenEmpty)
{
    w = float(Width());
    h = float(Height());
    if (documentWhenEmpty && Width() == 0 && Height() == 0)
        if (CCanvas* canvas = TheCanvas())
        {
            w = float(canvas->DocumentWidth());
            h = float(canvas->DocumentHeight());
        }
}

// ---------------------------------------------------------------------------
// Geometry

gCRRect CTextLayer::GetWidgetRectBounds(const gCRect& q)
{
    CCanvas* canvas = TheCanvas();
    if (!canvas || !canvas->m_pCanvasWidget)
        return gCRRect(0, 0, 0, 0);
    float W, H;
    PlacementSize(W, H, true);
    const gCPoint size = EditorSize();
    const float cx = float(size.x / 2), cy = float(size.y / 2);
    const double angle = -2.0 * M_PI * double(m_Editor.m_rTextRotation);
    const float xs[2] = {float(q.left) - cx, float(q.right) - cx};
    const float ys[2] = {float(q.top) - cy, float(q.bottom) - cy};
    // The box starts inside out so that the first corner sets all four sides. Once turned, any
    // corner can be the outermost, so all are tried. A whole 100 by 40 editor at rotation 0.25 in
    // an 800 by 600 document with origin (0, 0) gives 380, 250, 420, 350.
    gCRRect b(1e30f, 1e30f, -1e30f, -1e30f);
    for (float x : xs)
        for (float y : ys)
        {
            const gCRPoint p = Turn(gCRPoint(x, y), angle);
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
    const float dx = W * 0.5f + m_Editor.m_ptTextOrigin.x,
                dy = H * 0.5f + m_Editor.m_ptTextOrigin.y;
    return gCRRect(b.left + dx, b.top + dy, b.right + dx, b.bottom + dy);
}

gCRRect CTextLayer::GetEditBounds()
{
    const gCPoint size = EditorSize();
    return GetWidgetRectBounds(gCRect(0, 0, size.x, size.y));
}

void CTextLayer::InvalidateCanvasArea(gCRect a, long immediate)
{
    CCanvas* canvas = TheCanvas();
    if (!canvas || !canvas->m_pCanvasWidget)
        return;
    // Document pixels become view pixels by the zoom. Right and bottom take one more pixel first,
    // so at zoom 0.5 a span of 10 to 20 becomes 5 to 11.
    const float z = canvas->m_rScale;
    const gCRect v(int32_t(std::lround(float(a.left) * z)), int32_t(std::lround(float(a.top) * z)),
                   int32_t(std::lround(float(a.right + 1) * z)),
                   int32_t(std::lround(float(a.bottom + 1) * z)));
    canvas->InvalidateVCanvasArea(v, immediate);
}

// Undoes the placement step by step: screen to document, subtract the editor's centre, turn back,
// then add half the editor's size to count from its corner. Without a canvas widget p stays as it
// came in.
void CTextLayer::TranslateFromUIToWidget(gCRPoint& p)
{
    CCanvas* canvas = TheCanvas();
    if (!canvas || !canvas->m_pCanvasWidget)
        return;
    canvas->Translate(p);
    const float W = float(Width()), H = float(Height());
    const gCPoint size = EditorSize();
    const gCRPoint q = Turn(gCRPoint(p.x - (W * 0.5f + m_Editor.m_ptTextOrigin.x),
                                     p.y - (H * 0.5f + m_Editor.m_ptTextOrigin.y)),
                            2.0 * M_PI * double(m_Editor.m_rTextRotation));
    p = gCRPoint(q.x + float(size.x / 2), q.y + float(size.y / 2));
}

void CTextLayer::TranslateFromUIToWidget(gCPoint& p)
{
    gCRPoint r(float(p.x), float(p.y));
    TranslateFromUIToWidget(r);
    p = gCPoint(int32_t(std::lround(r.x)), int32_t(std::lround(r.y)));
}

void CTextLayer::TranslateFromWidgetToUI(gCRPoint& p)
{
    CCanvas* canvas = TheCanvas();
    if (!canvas || !canvas->m_pCanvasWidget)
        return;
    float W, H;
    PlacementSize(W, H, true);
    const gCPoint size = EditorSize();
    const gCRPoint q = Turn(gCRPoint(p.x - float(size.x / 2), p.y - float(size.y / 2)),
                            -2.0 * M_PI * double(m_Editor.m_rTextRotation));
    p = gCRPoint(q.x + W * 0.5f + m_Editor.m_ptTextOrigin.x,
                 q.y + H * 0.5f + m_Editor.m_ptTextOrigin.y);
    canvas->UnTranslate(p);
}

void CTextLayer::TranslateFromWidgetToUI(gCPoint& p)
{
    gCRPoint r(float(p.x), float(p.y));
    TranslateFromWidgetToUI(r);
    p = gCPoint(int32_t(std::lround(r.x)), int32_t(std::lround(r.y)));
}

// oldSize and b describe the text before the change, with b already widened by the callers here.
// The origin has to move before GetEditBounds is asked for the new area.
long CTextLayer::UpdateLayerChangedArea(gCPoint oldSize, gCRRect b, long notify)
{
    const gCPoint size = EditorSize();
    const float dw = float(size.x - oldSize.x), dh = float(size.y - oldSize.y);
    CRichText::EAlignment a = CRichText::EAlignment(0);
    (void)m_Editor.GetGlobalParagraphAlignment(a);
    float sx = 0;
    // The box grows about its centre, so half the growth is added back to hold one edge: the left
    // for 0 and 3, the right for 2 and 4; otherwise the centre stays. From width 100 to 120 with
    // alignment 0 the centre moves right by 10 and the left edge stays put.
    if (a == 0 || a == 3)
        sx = dw * 0.5f;
    else if (a == 2 || a == 4)
        sx = -dw * 0.5f;
    // Half the height growth holds the top edge, and the baseline difference then holds the first
    // line: if its baseline goes from 20 to 26 below the top, the box moves up by 6. A stored 0
    // means there is no earlier baseline to hold.
    float sy = dh * 0.5f;
    const float baseline = m_Editor.FirstBaseline();
    if (m_rLastBaseline != 0)
        sy += m_rLastBaseline - baseline;
    m_rLastBaseline = baseline;
    // The shift is worked out along the text's own axes, so it is turned before it joins the
    // origin, which is measured along the document's.
    const gCRPoint move = Turn(gCRPoint(sx, sy), -2.0 * M_PI * double(m_Editor.m_rTextRotation));
    m_Editor.m_ptTextOrigin.x += move.x;
    m_Editor.m_ptTextOrigin.y += move.y;
    gCRRect nb = GetEditBounds();
    nb = gCRRect(nb.left - 1, nb.top - 1, nb.right + 1, nb.bottom + 1);
    gCRRect u = nb.Union(b);
    // One-time sweep after an imported record was dropped: the layer's pixels may reach beyond
    // both text bounds, so the bounds of the active blocks join the area to redraw.
    if (m_fClearStalePixels)
    {
        CRegion region;
        m_mapPaintCells.GetActiveBlocks(region);
        const gCRect blocks = region.GetBounds();
        u = u.Union(gCRRect(float(blocks.left), float(blocks.top), float(blocks.right),
                            float(blocks.bottom)));
        m_fClearStalePixels = 0;
    }
    const gCRect ur(int32_t(std::lround(u.left)), int32_t(std::lround(u.top)),
                    int32_t(std::lround(u.right)), int32_t(std::lround(u.bottom)));
    InvalidateCanvasArea(gCRect(int32_t(std::lround(nb.left)), int32_t(std::lround(nb.top)),
                                int32_t(std::lround(nb.right)), int32_t(std::lround(nb.bottom))),
                         0);
    InvalidateCanvasArea(gCRect(int32_t(std::lround(b.left)), int32_t(std::lround(b.top)),
                                int32_t(std::lround(b.right)), int32_t(std::lround(b.bottom))),
                         0);
    return RenderLayer(ur, 1, notify);
}

void CTextLayer::NotifyTextChange()
{
    // Once the text changes, the imported record no longer describes it and is dropped. The flag
    // leaves the stale pixels to the next UpdateLayerChangedArea.
    if (m_pPSTextRecord)
    {
        m_pPSTextRecord.reset();
        m_fClearStalePixels = 1;
    }
}

long CTextLayer::SetText(CRichText& text)
{
    return m_Editor.SetText(text, 1);
}

long CTextLayer::SetPSTextInfo(gCPsdIO::CTextLayerData* d)
{
    if (!d)
        return 6;
    // The block is moved out of d, and the font matching below changes d's text in place, so d is
    // used up by this call.
    m_pPSTextRecord = std::move(d->m_pBlockCopy);
    {
        // The text's fonts are matched against the ones installed.
        CRichTextFontList fonts;
        if (fonts.RebuildFontList() == 0)
            d->m_Text.MatchFonts(&fonts);
    }
    if (long e = m_Editor.SetText(d->m_Text, 1))
        return e;
    m_Editor.m_rTextRotation = d->m_rRotation;
    const gCPoint size = EditorSize();
    CRichText::EAlignment a = CRichText::EAlignment(0);
    (void)m_Editor.GetGlobalParagraphAlignment(a);
    // m_rX and m_rY name a point on the first baseline: its middle for alignment 1, its right end
    // for 2, else its left end. dx and dy are that point seen from the editor's centre. In an 800
    // by 600 document, an unrotated 200 by 50 editor with baseline 40, left-aligned at (100, 300),
    // gets dx -100, dy 15 and origin (-200, -15).
    float dx = -float(size.x) / 2;
    if (a == 1)
        dx = 0;
    else if (a == 2)
        dx = float(size.x) / 2;
    const float dy = -float(size.y) / 2 + m_Editor.FirstBaseline();
    const gCRPoint t = Turn(gCRPoint(dx, dy), -2.0 * M_PI * double(m_Editor.m_rTextRotation));
    m_Editor.m_ptTextOrigin =
        gCRPoint(d->m_rX - float(Width()) / 2 - t.x, d->m_rY - float(Height()) / 2 - t.y);
    m_Editor.m_fPendingChar = 0;
    m_Editor.m_fPendingPara = 0;
    (void)UpdateUIWithChangedProperties();
    return 0;
}

long CTextLayer::SetTextFromScript(CRichText& text, const gCRPoint& origin, float rotation)
{
    // Taken before anything changes, so that the former text area is redrawn too. The size passed
    // below is already the new one, which makes the growth zero and keeps the script's origin
    // exact.
    const gCRRect b = GetEditBounds();
    m_rLastBaseline = 0;
    m_Editor.m_rTextRotation = rotation;
    m_Editor.m_ptTextOrigin = origin;
    (void)m_Editor.SetText(text, 1);
    return UpdateLayerChangedArea(EditorSize(),
                                  gCRRect(b.left - 1, b.top - 1, b.right + 1, b.bottom + 1), 0);
}

long CTextLayer::Clear()
{
    // Tested before anything is touched, so a refused call leaves text and pixels as they were.
    if (ContentLocked())
        return RefuseContent();
    (void)m_Editor.SetEditable(0);
    (void)m_Editor.CRichTextWidget::SetText(gCString(), 0);
    m_Editor.m_ptTextOrigin = gCRPoint(0, 0);
    m_Editor.m_rTextRotation = 0;
    m_mapPaintCells.Zero();
    return CLayer::Clear();
}

long CTextLayer::Copy(const CLayerBase* source)
{
    // A copy is a save to memory and a load from it, so it carries what the records carry. Both
    // sides must be text layers, or 6 comes back with this layer unchanged.
    auto* text = dynamic_cast<const CTextLayer*>(source);
    if (!text || LayerType() != kLayerText || source->LayerType() != kLayerText)
        return 6;
    gCMemFile stream;
    if (long e = const_cast<CTextLayer*>(text)->SaveLayerData(&stream, 1, 0, nullptr, nullptr))
        return e;
    if (long e = stream.Rewind())
        return e;
    // Set before the load, which places and renders the text by the layer's width and height.
    if (long e = SetSize(source->Width(), source->Height()))
        return e;
    if (long e = LoadLayerData(&stream, stream.Length(), nullptr))
        return e;
    return RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
}

long CTextLayer::MoveToPaintLayer(CLayer* destination)
{
    (void)m_Editor.SetEditable(0);
    return CLayer::MoveToPaintLayer(destination);
}

// ---------------------------------------------------------------------------
// Records

long CTextLayer::SaveExtraLayerData(gCStream* stream, CImNav16*)
{
    gCMemFile rtf;
    CRTFParser parser;
    if (long e = parser.WriteRTF(rtf, m_Editor.m_rtText, 0, 0xFFFFFF))
        return e;
    std::vector<uint8_t> bytes;
    if (long e = StreamBytes(rtf, bytes))
        return e;
    if (!bytes.empty())
        if (long e = gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kTagRTF),
                                                               bytes.data(), int64_t(bytes.size())))
            return e;
    if (long e = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kTagOrigin),
                                                          m_Editor.m_ptTextOrigin))
        return e;
    return gCPersistencyUtils::WritePersistencyData(stream, int32_t(kTagRotation),
                                                    m_Editor.m_rTextRotation);
}

long CTextLayer::PersistLayerPropertyUndoData(gCStream* stream)
{
    gCMemFile rtf;
    CRTFParser parser;
    if (long e = parser.WriteRTF(rtf, m_Editor.m_rtText, 0, 0xFFFFFF))
        return e;
    std::vector<uint8_t> bytes;
    if (long e = StreamBytes(rtf, bytes))
        return e;
    const int64_t n = int64_t(bytes.size());
    // The sums count 12 bytes of header for each block. With the text inside, n + 12 and the
    // padding block's 12 + padding come to kUndoTextSpace; without it the padding block fills that
    // space alone. For n = 100 the padding is kUndoTextSpace - 124.
    const bool inRecord = n <= kUndoTextMax;
    if (inRecord && n > 0)
        if (long e = gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kTagRTF),
                                                               bytes.data(), n))
            return e;
    // A text too long for the record is kept whole in the undo manager's
    // side file; the padding names it, so the record keeps its one size.
    const int64_t padding = inRecord && n > 0 ? kUndoTextSpace - (n + 24) : kUndoTextSpace - 12;
    std::vector<uint8_t> pad;
    try
    {
        // Zeros, so that padding with no side file behind it does not show the mark.
        pad.assign(size_t(padding), 0);
    }
    catch (const std::bad_alloc&)
    {
        return 5;
    }
    // Outside the undo manager's work there is no side file: the text is
    // left out, and only the padding keeps the record's size.
    if (CUndoTextSideFile* side = inRecord ? nullptr : CUndoTextSideFile::Active())
    {
        uint64_t key = 0;
        if (long e = side->Keep(bytes.data(), n, key))
            return e;
        // The mark fills bytes 0 to 3 and the key bytes 4 to 11, lowest byte first whatever the
        // machine's own order; ReadPadding puts them together the same way.
        for (int k = 0; k < 4; ++k)
            pad[size_t(k)] = uint8_t(kSideMagic >> (8 * k));
        for (int k = 0; k < 8; ++k)
            pad[size_t(4 + k)] = uint8_t(key >> (8 * k));
    }
    if (long e = gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kTagPadding), pad.data(),
                                                           padding))
        return e;
    if (long e = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kTagOrigin),
                                                          m_Editor.m_ptTextOrigin))
        return e;
    if (long e = gCPersistencyUtils::WritePersistencyData(stream, int32_t(kTagRotation),
                                                          m_Editor.m_rTextRotation))
        return e;
    return CLayer::PersistLayerPropertyUndoData(stream);
}

namespace
{
long ReadTextInto(CTextLayer& layer, gCStream* stream, int64_t n)
{
    const long wasAscii = stream->m_fTextAsAscii;
    (void)stream->SetReadWriteTextAsAscii(1);
    CRichText text;
    CRTFParser parser;
    const long e = parser.ReadRTF(*stream, text, long(n));
    // The stream's text mode comes back however the reading ended.
    (void)stream->SetReadWriteTextAsAscii(wasAscii);
    if (e)
        return e;
    if (long r = layer.m_Editor.SetText(text, 1))
        return r;
    // Loading at a scale other than 1.0 resizes the type here; the origin gets the same factor
    // when its own block is read.
    const float scale = CQK3ProjectIOFace::m_rScriptLoadScale;
    if (scale != 1.0f)
        return layer.m_Editor.RescaleText(scale, 1);
    return 0;
}
} // namespace

long CTextLayer::ReadPadding(gCStream* stream, int64_t length)
{
    // Too short to hold the 4-byte mark and the 8-byte key.
    if (length < 12)
        return 0;
    uint8_t head[12];
    int64_t at = 0;
    if (long e = stream->GetFilePos(at))
        return e;
    if (long e = stream->ReadBlock(head, 12))
        return e;
    uint32_t magic = 0;
    uint64_t key = 0;
    for (int k = 0; k < 4; ++k)
        magic |= uint32_t(head[k]) << (8 * k);
    for (int k = 0; k < 8; ++k)
        key |= uint64_t(head[4 + k]) << (8 * k);
    // Only a record the undo manager replays has a side file to name: in a
    // painting file the padding is skipped whatever it holds.
    CUndoTextSideFile* texts = CUndoTextSideFile::Active();
    if (magic != kSideMagic || !texts)
        return 0;
    std::vector<uint8_t> bytes;
    if (long e = texts->Find(key, bytes))
        return e == 2 ? 0 : e; // a key of no text here restores nothing
    gCMemFile side;
    if (long e = side.WriteBlock(bytes.data(), int64_t(bytes.size())))
        return e;
    // Writing leaves the position at the end, and the parser reads from where the stream stands.
    if (long e = side.Rewind())
        return e;
    return ReadTextInto(*this, &side, int64_t(bytes.size()));
}

long CTextLayer::ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                         gCProgress* progress)
{
    switch (tag)
    {
    // Clear also zeroes origin and rotation, so their blocks have to come after this one or their
    // values would be lost. A length of 0 stops after the clearing.
    case kTagRTF:
        (void)Clear();
        if (length <= 0)
            return 0;
        return ReadTextInto(*this, stream, length);
    case kTagOrigin:
    {
        gCRPoint p;
        if (long e = stream->ReadRPoint(p))
            return e;
        // The origin is a distance and follows the load scale, (100, -40) at 0.5 becoming (50,
        // -20); the rotation is an angle and is read as it stands.
        const float scale = CQK3ProjectIOFace::m_rScriptLoadScale;
        m_Editor.m_ptTextOrigin = gCRPoint(p.x * scale, p.y * scale);
        return 0;
    }
    case kTagRotation:
        return stream->ReadReal(m_Editor.m_rTextRotation);
    case kTagPadding:
        return ReadPadding(stream, length);
    default:
        return CLayer::ParseLoadLayerDataBlock(stream, tag, length, progress);
    }
}

long CTextLayer::LoadLayerData(gCStream* stream, int64_t length, gCProgress* progress)
{
    if (long e = CLayer::LoadLayerData(stream, length, progress))
        return e;
    // Text, origin and rotation are loaded by now. Passing the current size as the old one, with
    // the baseline at 0, makes this a plain redraw that leaves the stored origin alone.
    const gCRRect b = GetEditBounds();
    m_rLastBaseline = 0;
    if (long e = UpdateLayerChangedArea(
            EditorSize(), gCRRect(b.left - 1, b.top - 1, b.right + 1, b.bottom + 1), 0))
        return e;
    (void)UpdateThumbnailImage(gCRect(0, 0, int32_t(Width()), int32_t(Height())),
                               gCRPoint(float(Width()), float(Height())), nullptr, nullptr);
    return 0;
}
