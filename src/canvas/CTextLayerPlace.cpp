// Placing a text box: a new text at a click, the press on a text layer
// (editing, or dragging to move, rotate or scale), and the follow-up of
// document resizing, quarter turns and finished live transforms.
#include <algorithm>
#include <cmath>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCanvas.h"
#include "CDynamicTransformInfo.h"
#include "CRichTextRenderer.h"
#include "CTextLayer.h"
#include "CVTLBackboneFace.h"
#include "CXFormOverlayManagerFace.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "STextLayerSettings.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace textlayerplace
{
// Compared with the backbone's answer to msgCurrentToolType. The editing source has its own copy
// of the text tool's number, and the two must stay equal.
constexpr long kTextTool = 4919;
constexpr long kMoveTool = 4910;
constexpr long kRotateTool = 4911;
constexpr long kZoomTool = 4912;

CCanvas* TheCanvas()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CCanvas*>(backbone->CurrentCanvas()) : nullptr;
}

// Turns about (0, 0). Text origins are measured from the layer's centre, so applying this to one
// turns the box about the middle of the layer.
gCRPoint Turn(const gCRPoint& p, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return gCRPoint(float(p.x * c - p.y * s), float(p.x * s + p.y * c));
}

// Wraps a rotation in turns into one positive turn. fmod keeps the sign, so -0.25 stays -0.25 and
// needs the added 1 to become 0.75.
float Frac(float x)
{
    const float f = std::fmod(x, 1.0f);
    return f < 0 ? f + 1.0f : f;
}

gCRRect Wide(const gCRRect& r)
{
    return gCRRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
}

// Rounds to the nearest cell, not outwards, so callers widen first. A left edge at 10.6 widens to
// 9.6 and rounds to 10, which still covers it.
gCRect Rounded(const gCRRect& r)
{
    return gCRect(int32_t(std::lround(r.left)), int32_t(std::lround(r.top)),
                  int32_t(std::lround(r.right)), int32_t(std::lround(r.bottom)));
}

// The mouse in document cells, through the canvas widget's backdrop.
gCRPoint MouseInDocument(CWidget* widget, CCanvas* canvas)
{
    // Without an application object the point starts as a default one. Without a canvas the result
    // stays in view coordinates.
    gCPoint p = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    if (widget)
        if (CBackdrop* backdrop = widget->Backdrop())
            backdrop->DesktopToLocal(p);
    gCRPoint at(float(p.x), float(p.y));
    if (canvas)
        canvas->Translate(at);
    return at;
}
} // namespace textlayerplace

// Places an empty box so that the clicked point becomes the left end of its first baseline, after
// taking over the text tool's current style.
void CTextLayer::SetInitialTextOrigin(const gCRPoint& point)
{
    if (PositionLocked())
    {
        (void)RefuseContent();
        return;
    }
    // The old bounds are taken before style and origin change, so that the place the box leaves
    // can be invalidated at the end.
    const gCRRect b = textlayerplace::Wide(GetEditBounds());
    gCRPoint p(point.x - float(Width()) * 0.5f, point.y - float(Height()) * 0.5f);

    STextLayerSettings s;
    s.m_csFontName = gCString("Pigmora3: Font Not Found");
    s.m_nFontID = -2;
    (void)GetBackboneData(msgTextLayerSettings, this, int64_t(reinterpret_cast<intptr_t>(&s)));
    // A settings record nobody filled keeps its "not found" font.
    if (!(s.m_nFontID == -2 && s.m_csFontName == gCString("Pigmora3: Font Not Found")))
    {
        CTextLayerRichTextWidget& e = m_Editor;
        (void)e.SetSelectedParagraphAlignment(CRichText::EAlignment(s.m_nAlignment), 1);
        (void)e.SetSelectedBold(s.m_fBold, 1);
        (void)e.SetSelectedItalics(s.m_fItalics, 1);
        (void)e.SetSelectedUnderline(s.m_fUnderline, 1);
        (void)e.SetSelectedFontSize(s.m_rSize, 1);
        CRichTextFont font;
        font.Set(s.m_csFontName, uint64_t(s.m_nFontID));
        (void)e.SetSelectedFont(font, 1);
        (void)e.SetSelectedColour(s.m_pxColour, 1);
        (void)e.SetSelectedCustomData(0, uint8_t(s.m_nMetallic), 1);
        (void)e.SetSelectedCustomData(1, uint8_t(s.m_nMetallic), 1);
    }
    (void)m_Editor.CRichTextWidget::InsertText(u"M", 1);
    // The M just inserted gives the line measure a character in the new style. It is deleted again
    // before the undo copy is made, so undo does not bring it back.
    long last = 0;
    CRichText& text = m_Editor.m_rtText;
    const CRichTextRenderer::SLineMeasure m = CRichTextRenderer::MeasureLineSize(
        10000.0, text, 0, last,
        text.m_aParagraphProps.GetSize() ? &text.m_aParagraphProps.GetData()[0] : nullptr,
        text.m_aCharProps.GetSize() ? &text.m_aCharProps.GetData()[0] : nullptr, 0, 0);
    // Only the distance from the top of the line counts, so the sign is dropped, and it is rounded
    // to whole cells.
    const float baseline = float(std::lround(std::fabs(m.rBaseline)));
    m_rLastBaseline = baseline;
    p.y -= baseline;
    (void)m_Editor.SelectText(0);
    (void)m_Editor.CRichTextWidget::DeleteSelectedText(0, 0);
    (void)m_Editor.m_rtUndoText.Copy(m_Editor.m_rtText);
    // Read after the M is gone, so this is the size of the empty box.
    const gCPoint size = EditorSize();
    // The origin is the box's centre, so half the size is added to the top left corner. On an 800
    // × 600 layer, a click at (100, 200) with baseline 24 and a 20 × 30 box gives (-290, -109):
    // the box's top is at 176 and its baseline at 200.
    m_Editor.m_ptTextOrigin = gCRPoint(p.x + float(size.x) * 0.5f, p.y + float(size.y) * 0.5f);
    InvalidateCanvasArea(textlayerplace::Rounded(textlayerplace::Wide(GetEditBounds())), 0);
    InvalidateCanvasArea(textlayerplace::Rounded(b), 1);
}

long CTextLayer::PointInTextView(const gCPoint& point)
{
    // An empty text cannot be hit, so a press on it places the box anew.
    if (m_Editor.CurrentTextLength() == 0)
        return 0;
    gCPoint p = point;
    TranslateFromUIToWidget(p);
    const gCPoint size = EditorSize();
    // The margin of 12 is in the editor's units. A box 200 wide is hit from -12 to 212, whatever
    // its rotation.
    return p.x >= -12 && p.x <= size.x + 12 && p.y >= -12 && p.y <= size.y + 12 ? 1 : 0;
}

long CTextLayer::PointInText(const gCRPoint& documentPoint)
{
    CCanvas* canvas = textlayerplace::TheCanvas();
    if (!canvas)
        return 0;
    gCRPoint v = documentPoint;
    // Goes back from document to view coordinates, because PointInTextView makes its own way from
    // the view to the editor.
    canvas->UnTranslate(v);
    return PointInTextView(gCPoint(int32_t(std::lround(v.x)), int32_t(std::lround(v.y))));
}

// Handles a press in one of two ways: it hands it to the editor, or it runs a whole drag inside
// this call, polling the mouse until the button is up. Returns 2 when the press was used, 0 when
// it was not, or an error.
long CTextLayer::ButtonDownL(CWidget* w, CWidget*& capture, gCPoint& point)
{
    CAppBase* app = CAppBase::m_pApp;
    CCanvas* canvas = textlayerplace::TheCanvas();
    int32_t tool = 0;
    (void)GetBackboneData(msgCurrentToolType, this, int64_t(reinterpret_cast<intptr_t>(&tool)));
    // While editing with the text tool, a press off the text begins as a possible move. Without
    // enough movement it only drops the selection.
    const bool clickedOutside = m_Editor.m_fEditable && tool == textlayerplace::kTextTool &&
                                m_Editor.CurrentTextLength() > 0 && !PointInTextView(point);
    enum
    {
        kMove,
        kRotate,
        kScale,
        kPress
    } mode = kPress;
    // The order settles conflicts: Ctrl wins over Alt, and a modifier wins over the zoom or move
    // tool. Ctrl with the zoom tool therefore rotates.
    if ((app && app->IsCtrlKeyDown()) || tool == textlayerplace::kRotateTool)
        mode = kRotate;
    else if ((app && app->IsAltKeyDown()) || tool == textlayerplace::kZoomTool)
        mode = kScale;
    else if (tool == textlayerplace::kMoveTool || clickedOutside)
        mode = kMove;
    if (mode == kPress)
    {
        if (tool != textlayerplace::kTextTool)
            return 0;
        if (m_Editor.CurrentTextLength() > 0)
        {
            gCPoint q = point;
            TranslateFromUIToWidget(q);
            // Takes the view point, not q, because PointInTextView does the conversion to editor
            // coordinates itself.
            if (!PointInTextView(point))
                return 0;
            (void)m_Editor.SetEditable(1);
            CWidget* took = nullptr;
            // Editing is switched on before the editor sees the press, and the settings are sent
            // even if the press fails, so the text tool shows the style at the new caret.
            const long r = m_Editor.ButtonDownL(took, q);
            (void)UpdateUIWithChangedProperties();
            if (r)
                return r;
            capture = took;
            return took ? 2 : 0;
        }
        SetInitialTextOrigin(textlayerplace::MouseInDocument(w, canvas));
        (void)m_Editor.SetEditable(1);
        return 2;
    }
    capture = w;
    if (PositionLocked())
        return RefuseContent();
    // Every step of the drag is worked out from these starting values, not from the step before,
    // so rounding does not build up and returning to the start restores the placement.
    const gCRPoint origin0 = m_Editor.m_ptTextOrigin;
    const float rotation0 = m_Editor.m_rTextRotation;
    const gCRPoint q = textlayerplace::MouseInDocument(w, canvas);
    CRichText t0;
    if (mode == kScale)
        if (long e = t0.Copy(m_Editor.m_rtText))
            return e;
    const gCRPoint c(float(Width()) * 0.5f + origin0.x, float(Height()) * 0.5f + origin0.y);
    // The angle between the box's centre and the pressed point; rotation uses only the change from
    // it.
    const double a0 = std::atan2(double(c.y - q.y), double(c.x - q.x));
    gCRPoint lastPoint = q;
    bool started = false;
    while (app && app->LButtonStillDown())
    {
        const gCRPoint m = textlayerplace::MouseInDocument(w, canvas);
        // A resting mouse only runs the heartbeat, with no rendering.
        if (m.x == lastPoint.x && m.y == lastPoint.y)
        {
            (void)app->AppHeartbeat();
            continue;
        }
        if (!started)
        {
            // A press outside the text must travel 4 document cells to count as a drag: (3, 2) is
            // about 3.6 and still a click, (3, 3) is about 4.2 and starts the move.
            if (clickedOutside && std::hypot(m.x - q.x, m.y - q.y) < 4.0f)
            {
                (void)app->AppHeartbeat();
                continue;
            }
            (void)SetBackboneData(msgTextLayerUndoRequest, this,
                                  int64_t(reinterpret_cast<intptr_t>(this)));
            // The undo request goes out once per drag and before the first change, while the layer
            // still has its state from before the drag.
            started = true;
        }
        const gCRRect ob = textlayerplace::Wide(GetEditBounds());
        if (mode == kMove)
            m_Editor.m_ptTextOrigin = gCRPoint(origin0.x + (m.x - q.x), origin0.y + (m.y - q.y));
        else if (mode == kRotate)
        {
            const double a = std::atan2(double(c.y - m.y), double(c.x - m.x));
            // The stored rotation runs against the angle, hence the minus: a quarter turn of +π/2
            // gives -0.25. Where atan2 jumps by 2π the result shifts by a whole turn, which draws
            // the same.
            float rotation = float((a - a0) / (-2.0 * M_PI)) + rotation0;
            // Shift snaps to 24ths of a turn, or 15 degrees: 0.26 × 24 = 6.24 rounds to 6 and
            // gives 0.25.
            if (app->IsShiftKeyDown())
                rotation = std::round(rotation * 24.0f) / 24.0f;
            m_Editor.m_rTextRotation = rotation;
        }
        else
        {
            // Each cell to the right adds half a percent: 100 right gives 1.5 and 100 left gives
            // 0.5. The lower limit keeps the factor positive from 200 cells left onwards.
            const float s = std::max(0.001f, std::min(1000.0f, 1.0f + 0.005f * (m.x - q.x)));
            // Scales a fresh copy of the text saved at the press. Scaling the current text would
            // multiply the factors of all the steps.
            CRichText scaled;
            if (long e = scaled.Copy(t0))
                return e;
            (void)scaled.RescaleText(s);
            if (long e = m_Editor.SetText(scaled, 1))
                return e;
        }
        lastPoint = m;
        const gCRRect nb = textlayerplace::Wide(GetEditBounds());
        InvalidateCanvasArea(textlayerplace::Rounded(nb), 0);
        InvalidateCanvasArea(textlayerplace::Rounded(ob), 0);
        (void)RenderLayer(textlayerplace::Rounded(nb.Union(ob)), 1, 1);
        (void)app->AppHeartbeat();
    }
    if (!started && clickedOutside)
    {
        (void)m_Editor.UnselectText(1);
        const gCRect area = textlayerplace::Rounded(textlayerplace::Wide(GetEditBounds()));
        InvalidateCanvasArea(area, 0);
        (void)RenderLayer(area, 1, 1);
    }
    (void)m_Editor.ScriptText();
    return 2;
}

long CTextLayer::Resize(const SDocResize* d)
{
    if (!d)
        return 6;
    (void)m_Editor.SetEditable(0);
    // The bounds, width and height have to be read before CLayer::Resize, which changes the
    // layer's size.
    const gCRRect b = textlayerplace::Wide(GetEditBounds());
    const float ow = float(Width()), oh = float(Height());
    if (long e = CLayer::Resize(d))
        return e;
    const float nw = float(Width()), nh = float(Height());
    // The origin counts from the layer's centre, so an unstretched resize must make up for the
    // centre moving. Widening 800 to 1000 with offset 100 adds 100 + (400 - 500) = 0: the box's
    // centre goes from 400 to 500, just by the offset.
    gCRPoint& o = m_Editor.m_ptTextOrigin;
    if (d->m_fStretch)
    {
        // The letters scale by the horizontal factor alone; the vertical one only moves the
        // origin. Going from 1000 × 500 to 2000 × 500 doubles the text and leaves o.y alone.
        const float sx = ow > 0 ? nw / ow : 1.0f, sy = oh > 0 ? nh / oh : 1.0f;
        (void)m_Editor.RescaleText(sx, 0);
        m_rLastBaseline = m_Editor.FirstBaseline();
        o = gCRPoint(o.x * sx, o.y * sy);
    }
    else
        o = gCRPoint(o.x + float(d->m_ptOffset.x) + (ow / 2 - nw / 2),
                     o.y + float(d->m_ptOffset.y) + (oh / 2 - nh / 2));
    (void)RenderLayer(textlayerplace::Rounded(b.Union(textlayerplace::Wide(GetEditBounds()))), 0, 1);
    (void)UpdateUIWithChangedProperties();
    (void)RebuildThumbnail(gCRPoint(nw, nh));
    return 0;
}

long CTextLayer::RotateDocument90(long clockwise)
{
    (void)m_Editor.SetEditable(0);
    if (long e = CLayer::RotateDocument90(clockwise))
        return e;
    // Text is drawn turned by minus the rotation, so clockwise is -0.25, written as 0.75. The
    // origin turns by -2π × 0.75, which takes (10, 0) to (0, 10), from right of the centre to
    // below it.
    const float a = clockwise ? 0.75f : 0.25f;
    m_Editor.m_rTextRotation = textlayerplace::Frac(m_Editor.m_rTextRotation + a);
    m_Editor.m_ptTextOrigin = textlayerplace::Turn(m_Editor.m_ptTextOrigin, -2.0 * M_PI * double(a));
    (void)RenderLayer(textlayerplace::Rounded(textlayerplace::Wide(GetEditBounds())), 0, 0);
    (void)UpdateUIWithChangedProperties();
    (void)RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
    return 0;
}

long CTextLayer::Transform(const CDynamicTransformInfo& info, const gCRPoint&, long)
{
    if (PositionLocked())
        return RefuseContent();
    // Remembered so that a layer loaded just for this transform is unloaded again at the end.
    const long wasLoaded = IsLoaded();
    (void)Load();
    // The old cells are dropped, not transformed, because RenderLayer makes them again from the
    // text.
    m_mapPaintCells.Zero();
    // Each mirror further down negates the whole rotation, so the turn is negated in advance. From
    // 0 with a turn of 0.1 and one mirror, the rotation becomes 0.9 and then 0.1. Two mirrors
    // cancel out.
    float r = info.m_rRotation;
    if (info.m_fMirrorH)
        r = -r;
    if (info.m_fMirrorV)
        r = -r;
    const gCRRect b = textlayerplace::Wide(GetEditBounds());
    gCRPoint& o = m_Editor.m_ptTextOrigin;
    float& rotation = m_Editor.m_rTextRotation;
    if (r != 0)
    {
        rotation = textlayerplace::Frac(rotation + r);
        o = textlayerplace::Turn(o, -2.0 * M_PI * double(r));
    }
    const float sx = info.m_rScaleX, sy = info.m_rScaleY;
    // The size of the letters follows the horizontal scale only; a differing vertical scale just
    // moves the origin.
    if (sx != 1.0f)
    {
        (void)m_Editor.RescaleText(sx, 0);
        m_rLastBaseline = m_Editor.FirstBaseline();
    }
    if (sx != 1.0f || sy != 1.0f)
        o = gCRPoint(o.x * sx, o.y * sy);
    // Mirrors the placement only: position and rotation are reflected while the letters stay
    // readable.
    if (info.m_fMirrorH)
    {
        rotation = textlayerplace::Frac(-rotation);
        o.x = -o.x;
    }
    if (info.m_fMirrorV)
    {
        rotation = textlayerplace::Frac(-rotation);
        o.y = -o.y;
    }
    // The offset is added last, so it is not itself turned, scaled or mirrored.
    o = gCRPoint(o.x + info.m_rOffsetX, o.y + info.m_rOffsetY);
    (void)RenderLayer(textlayerplace::Rounded(b.Union(textlayerplace::Wide(GetEditBounds()))), 1, 1);
    (void)UpdateUIWithChangedProperties();
    (void)RebuildThumbnail(gCRPoint(float(Width()), float(Height())));
    if (!wasLoaded)
        (void)Unload();
    return 0;
}

// ---------------------------------------------------------------------------
// The transform overlay

long CTextLayer::SetXFormOverlay(long)
{
    if (PositionLocked())
        return RefuseContent();
    CCanvas* canvas = textlayerplace::TheCanvas();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    // With no canvas, widget or overlay manager there is nothing to attach to, and the answer is
    // 0, as on success.
    if (!canvas || !canvas->m_pCanvasWidget || !backbone)
        return 0;
    CXFormOverlayManagerFace* overlay = backbone->XFormOverlayManager();
    if (!overlay)
        return 0;
    const gCPoint size = EditorSize();
    CXFormOverlayManagerFace::CXFormParams p;
    p.m_nFlags = 0x87;
    // The bounds are centred on (0, 0), so the offset is the box's centre on the layer.
    // XFormCallbackProc undoes this offset and the reversed rotation sign.
    p.m_rcBounds =
        gCRRect(-float(size.x) / 2, -float(size.y) / 2, float(size.x) / 2, float(size.y) / 2);
    p.m_rScaleX = p.m_rScaleY = 1.0f;
    p.m_rRotation = -m_Editor.m_rTextRotation;
    p.m_ptOffset = gCRPoint(float(Width()) / 2 + m_Editor.m_ptTextOrigin.x,
                            float(Height()) / 2 + m_Editor.m_ptTextOrigin.y);
    // The layer's bare address goes along as the context and the callback casts it back, so the
    // layer has to outlive the attachment.
    return overlay->AttachToObject(p, &XFormCallbackProc, this, 0);
}

long CTextLayer::HitTransformObject(const gCRPoint& point)
{
    if (PositionLocked())
    {
        (void)RefuseContent();
        // The refusal's own code is replaced by 2, the same answer as for a miss.
        return 2;
    }
    CCanvas* canvas = textlayerplace::TheCanvas();
    if (!canvas)
        return 2;
    gCRPoint v = point;
    canvas->UnTranslate(v);
    if (PointInTextView(gCPoint(int32_t(std::lround(v.x)), int32_t(std::lround(v.y)))))
        return SetXFormOverlay(0);
    return 2;
}

// Event 0 opens a transform and event 1 closes it. Whatever the event, the parameters are then
// compared with the text box and only real differences are applied.
long CTextLayer::XFormCallbackProc(void* context, int64_t, CXFormOverlayManagerFace::CXFormParams& params, long k)
{
    CXFormOverlayManagerFace::CXFormParams* e = &params;
    // One attachment at a time, whichever text layer it is.
    static CRichText rtOldText;
    static int32_t fWasEditable = 0;
    static int32_t fStateSaved = 0;
    static float rOldScale = 1.0f;

    auto* layer = static_cast<CTextLayer*>(context);
    CCanvas* canvas = textlayerplace::TheCanvas();
    if (!layer || !e || !canvas || !canvas->m_pCanvasWidget)
        return 0;
    CTextLayerRichTextWidget& ed = layer->m_Editor;
    if (k == 11)
        (void)ed.ScriptText();
    else if (k == 1)
    {
        // Closing frees the saved text, takes the baseline of the text as it now is, and resumes
        // editing if event 0 had interrupted it.
        rtOldText.Reset();
        layer->m_rLastBaseline = ed.FirstBaseline();
        if (fWasEditable)
            (void)ed.SetEditable(1);
    }
    else if (k == 0)
    {
        // Opening takes the overlay's present scale as the reference, so a scale other than 1 does
        // not count as a change by itself.
        fStateSaved = 0;
        rOldScale = e->m_rScaleX;
        fWasEditable = ed.m_fEditable;
        if (fWasEditable)
            (void)ed.SetEditable(0);
    }
    // Turns the overlay's centre back into an origin: on a layer 800 wide, an offset of 500 gives
    // 100.
    const gCRPoint n(e->m_ptOffset.x - float(layer->Width()) * 0.5f,
                     e->m_ptOffset.y - float(layer->Height()) * 0.5f);
    const bool moved = n.x != ed.m_ptTextOrigin.x || n.y != ed.m_ptTextOrigin.y;
    const bool turned = e->m_rRotation != -ed.m_rTextRotation;
    const bool scaled = e->m_rScaleX != rOldScale;
    const gCRRect b = textlayerplace::Wide(layer->GetEditBounds());
    // The first real change asks for the undo record and saves the text, both before anything is
    // altered. Later changes of the same transform skip this.
    if (!fStateSaved && (moved || turned || scaled))
    {
        fStateSaved = 1;
        (void)layer->SetBackboneData(msgTextLayerUndoRequest, layer,
                                     int64_t(reinterpret_cast<intptr_t>(layer)));
        (void)rtOldText.Copy(ed.m_rtText);
    }
    if (moved)
        ed.m_ptTextOrigin = n;
    if (turned)
        ed.m_rTextRotation = -e->m_rRotation;
    if (scaled)
    {
        // The overlay's scale is applied to the text saved at the first change. Going to 1.5 and
        // then to 2.0 therefore ends at twice the size, not three times.
        CRichText copy;
        if (long r = copy.Copy(rtOldText))
            return r;
        if (long r = copy.RescaleText(e->m_rScaleX))
            return r;
        if (long r = ed.SetText(copy, 1))
            return r;
        rOldScale = e->m_rScaleX;
    }
    // Events that repeat the same values end here without rendering.
    if (!moved && !turned && !scaled)
        return 0;
    const gCRRect nb = textlayerplace::Wide(layer->GetEditBounds());
    layer->InvalidateCanvasArea(textlayerplace::Rounded(nb), 0);
    layer->InvalidateCanvasArea(textlayerplace::Rounded(b), 0);
    (void)layer->RenderLayer(textlayerplace::Rounded(nb.Union(b)), 1, 1);
    return 0;
}
