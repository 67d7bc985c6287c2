/*
 * Edits a width and height, or an x/y position, as pixels, print units and percent side by side,
 * tied together by one resolution. LocalSetup wraps the widgets of a tree in controls and hooks
 * keys, clicks and focus loss. From there a typed text goes through ApplyEdit to a method that
 * limits it, and on to UpdateSizeEdits. UpdateSizeEdits derives the other forms, rewrites edits,
 * labels and summaries, stores the pair in m_ptPixels and m_ptPercent and notifies the owner.
 * Buttons, presets and the units menu end there too. Until LocalSetup has adopted the edits,
 * Editor() gives null and updates return without effect.
 */
#include "CQK4XYMeasure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PushButton.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK4TabControl.h"
#include "CQK4TabControlData.h"
#include "CQK4ToggleControl.h"
#include "CTimer.h"
#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetEffectGradient.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace xymeasure
{
// Messages carry pointers as 64-bit integers. Several callers pass the address of a local
// variable, so a receiver may use it during the call but must not keep it.
int64_t At(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// The edits that LocalSetup creates and EditID searches. An id added here becomes mandatory:
// LocalSetup fails with 22 when the tree has no widget for it.
constexpr int32_t kEdits[] = {
    CQK4XYMeasure::kPixelWidthID,         CQK4XYMeasure::kPixelHeightID,
    CQK4XYMeasure::kPixelWidthPercentID,  CQK4XYMeasure::kPixelHeightPercentID,
    CQK4XYMeasure::kPrintResolutionID,    CQK4XYMeasure::kPrintWidthID,
    CQK4XYMeasure::kPrintHeightID,        CQK4XYMeasure::kPrintWidthPercentID,
    CQK4XYMeasure::kPrintHeightPercentID, CQK4XYMeasure::kPixelResolutionID};

gCString Whole(long value)
{
    return gCString(value);
}

// A text of the string table that starts "%%" stands for none.
gCString Prefix(const gCString& text)
{
    // The length is tested first so that both characters exist when they are read. "%%x" gives an
    // empty text, while a lone "%" comes back unchanged.
    return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%' ? gCString() : text;
}

// Converts with saturation, because casting a double outside the target's range is undefined in
// C++. 3e9 gives 2147483647, and a fraction is cut towards zero.
int32_t ToInt32(double value)
{
    // NaN is the one value that differs from itself. std::clamp would let it through to the cast.
    if (!(value == value))
        return 0;
    return int32_t(std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}
} // namespace xymeasure

CQK4XYMeasure::CQK4XYMeasure() = default;

// Tears down in dependency order: the controls go while the widgets they were set up on still
// exist, then the root forgets the callback that holds this object as its context, and last comes
// the tree that LocalSetup built.
CQK4XYMeasure::~CQK4XYMeasure()
{
    ClearPresets();
    // The shown list is the application's shared one.
    delete m_pPresetMenuBase;
    delete m_pPendingPresetFile;
    CQK2Control::DeleteAllIn(m_aControls);
    if (m_pRoot)
        (void)m_pRoot->SetMessage(nullptr, nullptr);
    if (m_pBuilt)
    {
        // A built tree that hangs under a parent is taken out through that parent; it is deleted
        // directly only when it has none.
        if (CWidget* parent = m_pBuilt->Parent())
            (void)parent->RemoveChild(m_pBuilt, 0);
        else
            delete m_pBuilt;
        m_pBuilt = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Conversions

long CQK4XYMeasure::Round(float value)
{
    // Out-of-range values hold to the 32-bit bounds rather than wrap.
    const double v = double(value);
    if (!(v == v))
        return 0;
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The sum is made in double because
    // in float 0.49999997 + 0.5 would already round up to 1.
    const double r = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
    return long(xymeasure::ToInt32(r));
}

// Unit codes are 0 pixels, 1 inches, 2 millimetres and 3 centimetres; m_nUnits and the name tables
// below use the same order. At 150 dpi, 300 pixels give 2 inches, 50.8 mm or 5.08 cm. An unknown
// code gives 0, and dpi must not be 0 because it divides.
float CQK4XYMeasure::PixelsToUnits(long pixels, long units, float dpi)
{
    const float p = float(pixels);
    switch (units)
    {
    case 0:
        return p;
    case 1:
        return p / dpi;
    case 2:
        return p / dpi * 25.4f;
    case 3:
        return p / dpi * 2.54f;
    default:
        return 0.0f;
    }
}

// The inverse of PixelsToUnits up to rounding to whole pixels: 5.08 cm at 150 dpi gives 300. An
// unknown code gives 0.
long CQK4XYMeasure::UnitsToPixels(float value, long units, float dpi)
{
    switch (units)
    {
    case 0:
        return Round(value);
    case 1:
        return Round(value * dpi);
    case 2:
        // dpi / 2.54 is pixels per centimetre, so a value in millimetres needs the further
        // division by 10.
        return Round(dpi / 2.54f * value / 10.0f);
    case 3:
        return Round(dpi / 2.54f * value);
    default:
        return 0;
    }
}

// Reads the number at the start of a text and ignores what follows, so "12.5 cm" gives 12.5. The
// decimal sign is a point whatever the locale, so "12,5" gives 12. A text without a number gives
// 0, and the result is held to the 32-bit range.
double CQK4XYMeasure::ParseNumber(const gCString& text)
{
    std::string bytes;
    long k = 0;
    const long n = text.GetLength();
    while (k < n && (text[k] == u' ' || text[k] == u'\t'))
        ++k;
    // Copying stops at the first character outside ASCII, so the narrowing to char loses nothing.
    for (; k < n && text[k] < 128; ++k)
        bytes += char(text[k]);
    const char* first = bytes.data();
    // std::from_chars accepts a leading minus but not a plus, so "+5" would otherwise fail and
    // read as 0.
    if (!bytes.empty() && bytes[0] == '+')
        ++first;
    double value = 0.0;
    const auto answer = std::from_chars(first, bytes.data() + bytes.size(), value);
    if (answer.ec == std::errc::result_out_of_range)
    {
        // Beyond what a double holds: a tiny magnitude reads as 0, a huge
        // one as the bound of its sign.
        const std::string_view number(first);
        // The error code does not tell overflow from underflow, so the sign of the exponent
        // decides: "1e-999" gives 0, and "-1e999" gives -1e300, which the clamp below turns into
        // the lower bound.
        const bool tiny = number.find("e-") != number.npos || number.find("E-") != number.npos;
        value = tiny ? 0.0 : (number.front() == '-' ? -1e300 : 1e300);
    }
    else if (answer.ec != std::errc())
        return 0.0;
    // std::from_chars accepts the word "nan" as a number, and the clamp would not stop it. An
    // "inf" needs no such test, since the clamp brings it to a bound.
    if (!(value == value))
        return 0.0;
    return std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                      double(std::numeric_limits<int32_t>::max()));
}

// Writes a decimal point in any locale, which is what ParseNumber reads back. The largest float
// needs 39 digits plus sign, point and two decimals, 43 characters, so the buffer holds any value.
gCString CQK4XYMeasure::FormatTwoDecimals(float value)
{
    char text[64];
    const auto answer =
        std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed, 2);
    gCString result;
    for (const char* c = text; c < answer.ptr; ++c)
        result += char16_t(*c);
    return result;
}

// ---------------------------------------------------------------------------
// Lookups

CWidget* CQK4XYMeasure::Find(long id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

CQK2Control* CQK4XYMeasure::GetLocalControl(long id) const
{
    return CQK2Control::FindInList(m_aControls, id);
}

// Gives null both when no control has this id and when the control is not a text edit. Other
// methods use that as their test for whether an edit is there.
CTxEdWidget* CQK4XYMeasure::Editor(long id) const
{
    auto* edit = dynamic_cast<CQK3TextEdit*>(GetLocalControl(id));
    return edit ? edit->TextEdit() : nullptr;
}

// Maps a widget back to its edit id by comparing pointers; the widget itself is not read.
long CQK4XYMeasure::EditID(CWidget* editor) const
{
    // Null has to be turned away first: Editor() gives null for a missing edit, so a null argument
    // would match that edit's id.
    if (!editor)
        return -1;
    for (int32_t id : xymeasure::kEdits)
        if (Editor(id) == editor)
            return id;
    return -1;
}

// One table entry holds several texts, and field selects among them; for units, field 1 is used as
// the long name and field 2 as the short one. Without an application or a table the text is empty.
gCString CQK4XYMeasure::Text(uint32_t id, long field) const
{
    CAppBase* app = CAppBase::m_pApp;
    gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

void CQK4XYMeasure::SetEditText(long id, const gCString& text)
{
    if (CTxEdWidget* editor = Editor(id))
        (void)editor->SetText(text, 1, 1);
}

void CQK4XYMeasure::SetLabel(long id, const gCString& text)
{
    if (auto* label = dynamic_cast<CTxWidget*>(Find(id)))
        (void)label->SetText(text, 1, 0);
}

bool CQK4XYMeasure::Limited(long isX) const
{
    // Equal bounds, such as 0 and 0, mean that the axis has no limits. SetPercentPosition relies
    // on this too, since an empty range has no percent.
    return AxisMax(isX) != AxisMin(isX);
}

// ---------------------------------------------------------------------------
// Setting up

long CQK4XYMeasure::LocalSetup(int64_t creator)
{
    // The caller passes the address of its setup as an integer. It is copied here, and 0 leaves
    // m_Setup as it was.
    if (creator)
        m_Setup = *reinterpret_cast<const CQK4XYMeasureSetup*>(intptr_t(creator));
    // A bare holder gets the control's own tree.
    if (m_pRoot->GetResourceID() != kResourceID && !Find(kPixelRowID))
    {
        // m_pBuilt records that this object made the tree, so that the destructor knows to remove
        // it. It stays null when the root already holds the measure's widgets.
        CAppBase* app = CAppBase::m_pApp;
        m_pBuilt = app ? CWidget::CreateFromRes(kResourceID, app->GetResourceFile(),
                                                app->GetResourceIndex())
                       : nullptr;
        if (!m_pBuilt)
            return 24;
        // A non-zero answer means the root did not take the tree. It is deleted here, and m_pBuilt
        // is cleared so that the destructor does not free it again.
        if (m_pRoot->AddChild(m_pBuilt, 0))
        {
            delete m_pBuilt;
            m_pBuilt = nullptr;
            return 24;
        }
    }
    (void)m_pRoot->SetMessage(&CQK4XYMeasure::RootMessage, this);
    const bool sizeMode = SizeMode();

    // Takes over a new control: it is set up on its widget and put in m_aControls, which the
    // destructor empties. If the widget is missing or a step fails, the control is deleted and
    // null returned, so callers need no cleanup and must not touch the control after a null
    // answer.
    auto adopt = [this](CQK2Control* control, CWidget* widget, int64_t made,
                        long id) -> CQK2Control*
    {
        if (!widget || control->SetupRoot(widget, this, made, id) || m_aControls.Add(control))
        {
            delete control;
            return nullptr;
        }
        return control;
    };

    // Holds the bottom of the last panel placed; the next one goes to cursor + 1, so a hidden or
    // missing panel leaves no gap.
    long cursor = 0;
    if (CWidget* strip = Find(kTopStripID))
    {
        CQK4TabControlData tabs(sizeMode ? kSizeTabsID : kPositionTabsID, -1);
        if (CQK2Control* tab = adopt(new CQK4TabControl, Find(kTabHostID), xymeasure::At(&tabs), kTabHostID))
        {
            // The tab's value runs against the sizing type: type 1, the pixel view, is tab value
            // 0, and type 0, the print view, is 1. ProcessLocalData turns it back the same way.
            float value = m_nSizingType == 1 ? 0.0f : 1.0f;
            (void)tab->ProcessData(msgControlValue, this, xymeasure::At(&value), 1);
        }
        // The 1 taken off here cancels the 1 added below, so the first panel starts exactly at the
        // strip's bottom: a bottom of 30 gives cursor 29 and a top of 30.
        cursor = strip->ClientRect().bottom - 1;
    }
    // Position mode skips the block that sets this again, so there the two axes start out
    // independent.
    m_fConstrain = 0;
    if (CWidget* panel = Find(kSizePanelID))
    {
        if (sizeMode)
        {
            (void)panel->SetPosition(panel->ClientRect().left, cursor + 1, 0);
            cursor = panel->ClientRect().bottom;
            (void)GenerateShadedArea(panel, 0);
            // Width that the lock cannot have: a margin of 30 plus the preset button if there is
            // one. In a panel 300 wide with a button of 80, the lock gets 300 - 110 = 190, and it
            // never gets less than 40.
            long used = 30;
            if (CQK2Control* preset = adopt(new CQK3PushButton, Find(kPresetButtonID),
                                            kMenuButtonCaption, kPresetButtonID))
                used = 30 + preset->Root()->Width();
            // Taken from the setup even when m_fToggle is off, so the proportions can be locked
            // without a visible lock.
            m_fConstrain = m_Setup.m_nToggleState ? 1 : 0;
            CWidget* lockHost = Find(kLockID);
            if (m_Setup.m_fToggle && lockHost)
            {
                (void)lockHost->SetSize(std::max(40L, long(panel->Width()) - used),
                                        lockHost->Height(), 0);
                auto* lock = new CQK4ToggleControl;
                if (adopt(lock, lockHost, 0, kLockID))
                {
                    (void)lock->SetString(Text(kLockText, 0), 0, -1);
                    (void)lock->SetIndicatorState(m_fConstrain, 0);
                }
            }
            else if (lockHost)
                (void)lockHost->SetVisibility(0, 0);
        }
        else
            (void)panel->SetVisibility(0, 0);
    }
    if (CWidget* middle = Find(kMiddlePanelID))
    {
        (void)middle->SetPosition(middle->ClientRect().left, cursor + 1, 0);
        cursor = middle->ClientRect().bottom;
    }
    if (CWidget* bottom = Find(kBottomPanelID))
    {
        (void)bottom->SetPosition(bottom->ClientRect().left, cursor + 1, 0);
        (void)GenerateShadedArea(bottom, 1);
        cursor = bottom->ClientRect().bottom;
    }
    // The measure's own tree is cut to the height the panels used. A holder around a built tree is
    // made taller when needed but is not shrunk.
    CWidget* tree = m_pBuilt ? m_pBuilt : m_pRoot;
    (void)tree->SetSize(tree->Width(), cursor, 0);
    if (m_pBuilt && m_pRoot->Height() < cursor)
        (void)m_pRoot->SetSize(m_pRoot->Width(), cursor, 0);

    // Titles: the same label in both rows.
    gCString title1 = m_Setup.m_csFirstText;
    // Titles from the setup win. Position mode fills empty ones from the string table; in size
    // mode an empty title leaves the label with the text it already has.
    gCString title2 = m_Setup.m_csSecondText;
    if (!sizeMode && title1.IsEmpty())
        title1 = Text(kPositionTitle1, 0);
    if (!sizeMode && title2.IsEmpty())
        title2 = Text(kPositionTitle2, 0);
    // The search starts at each row and not at the root, because both rows use the same title ids.
    for (int32_t row : {kPixelRowID, kPrintRowID})
    {
        CWidget* r = Find(row);
        auto* label1 = r ? dynamic_cast<CTxWidget*>(r->FindByID(uint32_t(kTitle1ID))) : nullptr;
        auto* label2 = r ? dynamic_cast<CTxWidget*>(r->FindByID(uint32_t(kTitle2ID))) : nullptr;
        if (label1 && !title1.IsEmpty())
            (void)label1->SetText(title1, 1, 0);
        if (label2 && !title2.IsEmpty())
            (void)label2->SetText(title2, 1, 0);
    }

    (void)adopt(new CQK3PushButton, Find(kUnitsButtonID), kMenuButtonCaption, kUnitsButtonID);
    if (sizeMode)
    {
        (void)adopt(new CQK3PushButton, Find(kWindowSizeID), kWindowSizeText, kWindowSizeID);
        if (adopt(new CQK3PushButton, Find(kSourceSizeID), kSourceSizeText, kSourceSizeID))
        {
            // Receives the answer on whether there is a source image: from the owner when m_fTrace
            // is set, else from the presence of a tracing image. In the second case
            // ProcessLocalData keeps the button up to date afterwards.
            long available = 0;
            if (m_Setup.m_fTrace)
                (void)Notify(msgMeasureTrace, xymeasure::At(&available));
            else
            {
                void* tracing = nullptr;
                (void)GetBackboneData(msgTracingImage, this, xymeasure::At(&tracing));
                available = tracing ? 1 : 0;
            }
            (void)SetTraceButtonActive(available ? 1 : 0, 0);
        }
    }
    else
    {
        for (int32_t id : {kWindowSizeID, kSourceSizeID})
            if (CWidget* w = Find(id))
                (void)w->SetVisibility(0, 0);
        CWidget* row = Find(kPixelRowID);
        CWidget* percentLabel = row ? row->FindByID(uint32_t(kPercentLabel1ID)) : nullptr;
        // Left edge of the free space in which the range labels are centred. With from at 200, a
        // row of 320 and a label of 60, the label goes to 200 + (120 - 60) / 2 = 230.
        const long from = percentLabel ? percentLabel->ClientRect().right : 0;
        const struct
        {
            int32_t id;
            long min, max;
        } ranges[] = {{kRangeXID, m_Setup.m_nMinWidth, m_Setup.m_nMaxWidth},
                      {kRangeYID, m_Setup.m_nMinHeight, m_Setup.m_nMaxHeight}};
        for (const auto& range : ranges)
        {
            auto* label =
                row ? dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(range.id))) : nullptr;
            if (!label)
                continue;
            gCString text = xymeasure::Whole(range.min);
            text += Text(kRangeSeparator, 0);
            text += xymeasure::Whole(range.max);
            (void)label->SetText(text, 1, 0);
            (void)label->SetVisibility(1, 0);
            // The label's width is read only after its new text is set, since the centring depends
            // on it.
            const long space = long(row->Width()) - from;
            (void)label->SetPosition(from + (space - long(label->Width())) / 2,
                                     label->ClientRect().top, 0);
        }
    }

    // Unlike the optional panels and buttons above, each of these edits must exist, or the setup
    // fails. Controls adopted before a failure stay in m_aControls and are freed by the
    // destructor.
    for (int32_t id : xymeasure::kEdits)
    {
        CWidget* widget = Find(id);
        if (!widget)
            return 22;
        auto* edit = new CQK3TextEdit;
        if (!adopt(edit, widget, 0, id))
            return 24;
        (void)edit->SetNumeric(1, id == kPrintWidthID || id == kPrintHeightID ? 0 : 1);
        if (CTxEdWidget* editor = edit->TextEdit())
        {
            (void)editor->SetKeyDown(&CQK4XYMeasure::EditKey, this);
            (void)editor->SetButtonDownL(&CQK4XYMeasure::EditClick, this);
            (void)editor->SetJustify(CTextRenderer::eJustifyRight, 1, 0);
        }
    }
    // The percent edits are hidden but still created, because UpdateSizeEdits writes and stores
    // nothing unless all eight size edits are there.
    if (!m_Setup.m_fPositionFields)
    {
        for (int32_t id : {kPixelWidthPercentID, kPixelHeightPercentID, kPrintWidthPercentID,
                           kPrintHeightPercentID})
            if (CWidget* w = Find(id))
                (void)w->SetVisibility(0, 0);
        if (sizeMode)
            for (int32_t rowID : {kPixelRowID, kPrintRowID})
                if (CWidget* row = Find(rowID))
                    for (int32_t id : {kPercentLabel1ID, kPercentLabel2ID})
                        if (CWidget* w = row->FindByID(uint32_t(id)))
                            (void)w->SetVisibility(0, 0);
    }
    // The print resolution edit is likewise kept, made transparent and inactive, since
    // UpdateSizeEdits returns at once without it. m_fDPIReadOnly makes the print summary spell out
    // the resolution instead.
    if (!m_Setup.m_fResolutionEditable)
    {
        if (CQK2Control* dpi = GetLocalControl(kPrintResolutionID))
        {
            (void)dpi->Root()->SetOpacity(0, 0);
            (void)dpi->SetActive(0, 1, 0);
        }
        if (CWidget* w = Find(kPixelResolutionID))
            (void)w->SetVisibility(0, 0);
        m_fDPIReadOnly = 1;
    }

    // The setup's size is the 100 percent that size mode measures against and the source of the
    // ratio a locked edit keeps.
    m_ptReference = gCPoint(m_Setup.m_nWidth, m_Setup.m_nHeight);
    m_ptPixels = gCPoint(0, 0);
    m_ptPercent = gCPoint(0, 0);
    m_rDPI = m_Setup.m_rResolution;
    // A resolution of -1 asks for that of the current project, with 72 when there is none.
    if (m_rDPI == -1.0f)
    {
        CProjectInfo* painting = nullptr;
        (void)GetBackboneData(msgGetProjectInfo, this, xymeasure::At(&painting));
        m_rDPI = painting ? painting->m_rResolution : 72.0f;
    }
    if (m_Setup.m_nUnits != -1)
        m_nUnits = m_Setup.m_nUnits;
    (void)UpdateSizeEdits(1, m_ptReference, 0);
    // SetSizingType does nothing when the type is unchanged, so the stored type is flipped first
    // and the call asks for the original one. A type of 1 becomes 0 here and the call passes 1,
    // which makes the rows and panels match it.
    m_nSizingType = m_nSizingType == 1 ? 0 : 1;
    return SetSizingType(m_nSizingType == 1 ? 0 : 1, 1, 0);
}

// Lays a gradient from white to light grey over a panel. With flag 0 the white is colour 0, with
// any other flag it is colour 1. A null panel answers 6.
long CQK4XYMeasure::GenerateShadedArea(CWidget* panel, long flag)
{
    if (!panel)
        return 6;
    auto* shade = new CWidgetEffectGradient;
    const long white = flag ? 1 : 0;
    shade->Gradient().SetColourAtIndex(white, CPixel(0xFFFFFFFFu));
    shade->Gradient().SetColourAtIndex(1 - white, CPixel(0xFFE9E9E9u));
    if (panel->GetResourceID() == kBottomPanelID)
        (void)shade->SetOpacity(200, 0);
    if (panel->AddEffectB(shade, 0, 0) == 6) // else the widget owns it
        delete shade;
    return 0;
}

// ---------------------------------------------------------------------------
// The value

void CQK4XYMeasure::RefreshPercentActivity()
{
    // A percent of an empty reference or range means nothing: its edits
    // stay visible but take no typing.
    const bool usable = SizeMode() ? (m_ptReference.x != 0 && m_ptReference.y != 0)
                                   : (m_Setup.m_nMaxWidth != m_Setup.m_nMinWidth ||
                                      m_Setup.m_nMaxHeight != m_Setup.m_nMinHeight);
    // SetPercentSize reads this flag. In size mode one empty side of the reference switches off
    // the percents of both axes.
    m_fPercentUsable = usable ? 1 : 0;
    for (int32_t id :
         {kPixelWidthPercentID, kPixelHeightPercentID, kPrintWidthPercentID, kPrintHeightPercentID})
    {
        // Position mode decides for each axis alone: if just the x range is empty, the two width
        // percents go inactive and the height percents stay active.
        long on = usable ? 1 : 0;
        if (!SizeMode())
        {
            const bool x = id == kPixelWidthPercentID || id == kPrintWidthPercentID;
            on = Limited(x ? 1 : 0) ? 1 : 0;
        }
        // SetActive is called only when the state really changes, as this runs on each update.
        if (CQK2Control* edit = GetLocalControl(id); edit && edit->Active() != on)
            (void)edit->SetActive(on, 1, 0);
    }
}

// The one place where the shown values are derived. value holds pixels when inPixels is set and
// percents otherwise; the other form is computed from it. Callers apply their limits first,
// because nothing is limited to the setup's ranges here.
long CQK4XYMeasure::UpdateSizeEdits(long inPixels, gCPoint value, long redraw)
{
    if (!Editor(kPrintResolutionID) || !Editor(kPixelResolutionID))
        return 0;
    // Both resolution edits show a whole number while m_rDPI keeps its fraction for the
    // conversions: 72.5 shows as 73.
    SetEditText(kPrintResolutionID, xymeasure::Whole(Round(m_rDPI)));
    SetEditText(kPixelResolutionID, xymeasure::Whole(Round(m_rDPI)));
    RefreshPercentActivity();

    gCPoint pixels;
    gCPoint percent;
    const bool sizeMode = SizeMode();
    const long refs[2] = {m_ptReference.x, m_ptReference.y};
    const long mins[2] = {m_Setup.m_nMinWidth, m_Setup.m_nMinHeight};
    const long maxs[2] = {m_Setup.m_nMaxWidth, m_Setup.m_nMaxHeight};
    const long in[2] = {value.x, value.y};
    long outPixels[2];
    long outPercent[2];
    for (int k = 0; k < 2; ++k)
    {
        if (inPixels)
        {
            outPixels[k] = in[k];
            // Size mode measures against the reference: 50 pixels of 200 are 25 percent. An empty
            // reference shows 100, which avoids dividing by 0.
            if (sizeMode)
                outPercent[k] = refs[k] == 0 ? 100 : Round(float(in[k]) / float(refs[k]) * 100.0f);
            else
                outPercent[k] =
                    maxs[k] == mins[k]
                        ? 0
                        : Round(float(in[k] - mins[k]) / float(maxs[k] - mins[k]) * 100.0f);
        }
        else
        {
            outPercent[k] = in[k];
            if (sizeMode)
                outPixels[k] = Round(float(in[k]) / 100.0f * float(refs[k]));
            else
                outPixels[k] = long(xymeasure::ToInt32(
                    double(Round(float(std::labs(maxs[k] - mins[k])) * float(in[k]) / 100.0f)) +
                    double(mins[k])));
        }
    }
    pixels = gCPoint(int32_t(outPixels[0]), int32_t(outPixels[1]));
    percent = gCPoint(int32_t(outPercent[0]), int32_t(outPercent[1]));

    // Print sizes come from whole pixels, even when a print size was typed. At 72 dpi, 1 cm
    // becomes 28 pixels and then shows as 0.99.
    const float ux = PixelsToUnits(pixels.x, m_nUnits, m_rDPI);
    const float uy = PixelsToUnits(pixels.y, m_nUnits, m_rDPI);
    ShowUnits(m_nUnits);

    // The pixel summary, shrunk to fit its panel.
    if (auto* summary = dynamic_cast<CTxWidget*>(Find(kPixelSummaryID)))
    {
        const uint32_t id = sizeMode ? kPixelSummarySize : kPixelSummaryPosition;
        gCString text = Text(id, 0);
        text += xymeasure::Whole(pixels.x);
        text += Text(id, 1);
        text += xymeasure::Whole(pixels.y);
        text += gCString(u" ");
        text += Text(kPixels, 2);
        text += gCString(u".");
        (void)summary->SetFontPointHeight(14.0f, 0, 0);
        (void)summary->SetText(text, 1, 0);
        // The font goes down a point at a time until the text leaves 20 pixels of the parent's
        // width free, and stops at 9 points even if it still does not fit.
        long points = 14;
        CWidget* parent = summary->Parent();
        for (int shrink = 0; parent && shrink < 6 && points > 9 &&
                             long(summary->Width()) > long(parent->Width()) - 20;
             ++shrink)
        {
            --points;
            (void)summary->SetFontPointHeight(float(points), 1, 0);
        }
        // Top position for font sizes 9 to 14, indexed by points - 9: 14 points give 11 and 9
        // points give 14.
        static constexpr long kTops[] = {14, 13, 12, 11, 10, 11};
        (void)summary->SetPosition(summary->ClientRect().left,
                                   kTops[std::clamp(points, 9L, 14L) - 9], 0);
    }
    LayOutSummaries(ux, uy);

    // All eight edits or none are written, so the stored pairs cannot differ from what the edits
    // were given.
    if (Editor(kPixelWidthID) && Editor(kPixelHeightID) && Editor(kPixelWidthPercentID) &&
        Editor(kPixelHeightPercentID) && Editor(kPrintWidthID) && Editor(kPrintHeightID) &&
        Editor(kPrintWidthPercentID) && Editor(kPrintHeightPercentID))
    {
        SetEditText(kPixelWidthID, xymeasure::Whole(pixels.x));
        SetEditText(kPixelHeightID, xymeasure::Whole(pixels.y));
        SetEditText(kPrintWidthID, FormatTwoDecimals(ux));
        SetEditText(kPrintHeightID, FormatTwoDecimals(uy));
        SetEditText(kPixelWidthPercentID, xymeasure::Whole(percent.x));
        SetEditText(kPrintWidthPercentID, xymeasure::Whole(percent.x));
        SetEditText(kPixelHeightPercentID, xymeasure::Whole(percent.y));
        SetEditText(kPrintHeightPercentID, xymeasure::Whole(percent.y));
        // Stored before the owner is notified, because the message carries the address of
        // m_ptPixels and must already find the new value there.
        m_ptPercent = percent;
        m_ptPixels = pixels;
        (void)Notify(msgMeasureChanged, xymeasure::At(&m_ptPixels));
        if (redraw && m_pRoot)
            (void)m_pRoot->InvalidateTotal(1);
    }
    return 0;
}

void CQK4XYMeasure::ShowUnits(long units)
{
    // Indexed by unit code, so the order has to match PixelsToUnits. A code out of range shows as
    // pixels.
    const uint32_t names[] = {kPixels, kInches, kMillimetres, kCentimetres};
    const uint32_t name = units >= 0 && units <= 3 ? names[units] : kPixels;
    const gCString longName = Text(name, 1);
    const gCString shortName = Text(name, 2);
    SetLabel(kUnitSuffix1ID, shortName);
    SetLabel(kUnitSuffix2ID, shortName);
    if (auto* caption = dynamic_cast<CTxWidget*>(Find(kUnitsCaptionID)))
    {
        const gCString prefix = xymeasure::Prefix(Text(kUnitsPrefix, 0));
        gCString text = prefix;
        text += longName;
        (void)caption->SetText(text, 1, 0);
        // The width is measured with the long name in place; a caption that reaches the limit is
        // set again with the short name.
        if (long(caption->Width()) >= kLongCaptionLimit)
        {
            text = prefix;
            text += shortName;
            (void)caption->SetText(text, 1, 0);
        }
    }
}

// Builds the print summary from the table's text pieces around the two sizes. With an editable
// resolution, the edit and its word are then lined up behind the text, so the text has to be set
// before the right edge is read.
void CQK4XYMeasure::LayOutSummaries(float ux, float uy)
{
    auto* summary = dynamic_cast<CTxWidget*>(Find(kPrintSummaryID));
    if (!summary)
        return;
    const uint32_t names[] = {kPixels, kInches, kMillimetres, kCentimetres};
    const gCString unit = Text(m_nUnits >= 0 && m_nUnits <= 3 ? names[m_nUnits] : kPixels, 2);
    const uint32_t id = SizeMode() ? kPrintSummarySize : kPrintSummaryPosition;
    gCString text = Text(id, 0);
    text += FormatTwoDecimals(ux);
    text += unit;
    text += Text(id, 1);
    text += FormatTwoDecimals(uy);
    text += unit;
    text += Text(id, 2);
    if (m_fDPIReadOnly)
    {
        // Six significant digits without trailing zeros: 72 shows as "72" and 299.9994 as
        // "299.999". The method then ends, since no edit has to be placed behind the text.
        char number[32];
        const auto answer = std::to_chars(number, number + sizeof number, double(m_rDPI),
                                          std::chars_format::general, 6);
        for (const char* c = number; c < answer.ptr; ++c)
            text += char16_t(*c);
        text += gCString(u" ");
        text += Text(kResolutionWord, 0);
        (void)summary->SetText(text, 1, 0);
        return;
    }
    (void)summary->SetText(text, 1, 0);
    CWidget* edit = Find(kPixelResolutionID);
    auto* word = dynamic_cast<CTxWidget*>(Find(kResolutionLabelID));
    if (edit)
        (void)edit->SetPosition(summary->ClientRect().right + 5, edit->ClientRect().top, 0);
    if (word && edit)
    {
        (void)word->SetText(Text(kResolutionWord, 0), 1, 0);
        (void)word->SetPosition(edit->ClientRect().right + 5, word->ClientRect().top, 0);
        // The word is tried in its first form; if it runs past the parent's right edge, the
        // table's second form replaces it at the same place.
        CWidget* parent = word->Parent();
        if (parent && word->ClientRect().right > long(parent->Width()))
            (void)word->SetText(Text(kResolutionWord, 1), 1, 0);
    }
}

// Applies a typed width or height, given in pixels or in the current size units. The typed axis is
// limited before the ratio is applied, so the other axis follows the limited number: with a locked
// reference of 400 x 200 and a maximum width of 800, typing 1000 gives 800 x 400.
long CQK4XYMeasure::SetAbsSize(float value, long isX, long redraw, long inPixels)
{
    long n = inPixels ? Round(value) : UnitsToPixels(value, CurrentSizeUnits(), m_rDPI);
    if (Limited(isX))
        n = std::min(std::max(n, AxisMin(isX)), AxisMax(isX));
    // Starts from the stored pair, so without a lock the other axis keeps its pixels.
    long x = m_ptPixels.x;
    long y = m_ptPixels.y;
    (isX ? x : y) = n;
    if (m_fConstrain)
    {
        // Without a reference of that axis there is no ratio to keep.
        if (isX && m_ptReference.x != 0)
            y = Round(float(n) * float(m_ptReference.y) / float(m_ptReference.x));
        else if (!isX && m_ptReference.y != 0)
            x = Round(float(n) * float(m_ptReference.x) / float(m_ptReference.y));
    }
    // The limits win over the ratio: if the height in the example above may be at most 300, the
    // result is 800 x 300.
    if (Limited(1))
        x = std::clamp(x, AxisMin(1), AxisMax(1));
    if (Limited(0))
        y = std::clamp(y, AxisMin(0), AxisMax(0));
    return UpdateSizeEdits(1, gCPoint(int32_t(x), int32_t(y)), redraw);
}

long CQK4XYMeasure::SetPercentSize(float percent, long isX, long redraw)
{
    const long reference = isX ? m_ptReference.x : m_ptReference.y;
    if (!m_fPercentUsable || reference == 0)
        return 0;
    // Focus loss applies an edit even when nothing was typed. Without this test a rounded percent
    // would change the size: 100 pixels of 300 show as 33 percent, and 33 percent of 300 is 99.
    if (percent == float(isX ? m_ptPercent.x : m_ptPercent.y))
        return 0;
    // Less than 1 percent counts as 1. Above, the percent is cut to what the axis allows: with a
    // reference of 200 and a maximum of 150, typing 100 gives 75.
    float p = percent >= 1.0f ? percent : 1.0f;
    if (Limited(isX) && Round(p / 100.0f * float(reference)) > AxisMax(isX))
        p = float(AxisMax(isX)) / float(reference) * 100.0f;
    const long whole = Round(p);
    // With the lock on, both axes take the same percent, which keeps the proportions; otherwise
    // the other axis passes its stored percent.
    gCPoint pair = isX ? gCPoint(int32_t(whole), m_fConstrain ? int32_t(whole) : m_ptPercent.y)
                       : gCPoint(m_fConstrain ? int32_t(whole) : m_ptPercent.x, int32_t(whole));
    return UpdateSizeEdits(0, pair, redraw);
}

// Places one axis within its range, held to 0 to 100 percent. The lock plays no part, and an axis
// without a range is left alone.
long CQK4XYMeasure::SetPercentPosition(float percent, long isX, long redraw)
{
    if (!Limited(isX))
        return 0;
    const float p = percent >= 0.0f ? std::min(percent, 100.0f) : 0.0f;
    gCPoint pair = m_ptPercent;
    (isX ? pair.x : pair.y) = int32_t(Round(p));
    return UpdateSizeEdits(0, pair, redraw);
}

long CQK4XYMeasure::UpdateDPIOnLostFocus(long dpi, long redraw)
{
    if (!Editor(kPrintResolutionID) || !Editor(kPrintWidthID) || !Editor(kPrintHeightID))
        return 0;
    // The limits also keep a typed 0 out of the division in PixelsToUnits.
    const long clamped = std::clamp(dpi, kMinResolution, kMaxResolution);
    if (clamped != dpi)
        SetEditText(kPrintResolutionID, xymeasure::Whole(clamped));
    m_rDPI = float(clamped);
    gCPoint pixels = m_ptPixels;
    // In the print view with a real unit, the print size is kept: 2 inches going from 100 to 150
    // dpi turn 200 pixels into 300. Otherwise the pixels stay, and 200 pixels go from 2 to 1.33
    // inches.
    if (m_nSizingType == 0 && m_nUnits != 0)
    {
        // The print size stays; the pixels follow, held to the setup's
        // limits where it names them.
        const float w = float(ParseNumber(Editor(kPrintWidthID)->String()));
        const float h = float(ParseNumber(Editor(kPrintHeightID)->String()));
        long x = UnitsToPixels(w, m_nUnits, m_rDPI);
        long y = UnitsToPixels(h, m_nUnits, m_rDPI);
        x = Limited(1) ? std::clamp(x, AxisMin(1), AxisMax(1))
                       : std::clamp(x, kMinPixels, kMaxPixels);
        y = Limited(0) ? std::clamp(y, AxisMin(0), AxisMax(0))
                       : std::clamp(y, kMinPixels, kMaxPixels);
        pixels = gCPoint(int32_t(x), int32_t(y));
    }
    return UpdateSizeEdits(1, pixels, redraw);
}

// Reads an edit's text and sends it to the method for that kind of value. Tab, Return, Escape and
// focus loss all come here, so the same text can be applied more than once.
long CQK4XYMeasure::ApplyEdit(long id)
{
    CTxEdWidget* editor = Editor(id);
    if (!editor)
        return 0;
    const double value = ParseNumber(editor->String());
    switch (id)
    {
    case kPixelWidthID:
    case kPixelHeightID:
        return SetAbsSize(float(value), id == kPixelWidthID, 1, 1);
    case kPrintWidthID:
    case kPrintHeightID:
        return SetAbsSize(float(value), id == kPrintWidthID, 1, 0);
    case kPixelWidthPercentID:
    case kPrintWidthPercentID:
    case kPixelHeightPercentID:
    case kPrintHeightPercentID:
    {
        // The percent edits of the pixel and print rows are two views of one value and are handled
        // alike.
        const long isX = id == kPixelWidthPercentID || id == kPrintWidthPercentID;
        return SizeMode() ? SetPercentSize(float(value), isX, 1)
                          : SetPercentPosition(float(value), isX, 1);
    }
    case kPrintResolutionID:
    case kPixelResolutionID:
        // A typed fraction is cut, not rounded: "72.9" gives 72.
        return UpdateDPIOnLostFocus(long(xymeasure::ToInt32(std::trunc(value))), 1);
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Views

long CQK4XYMeasure::SetSizingType(long type, long immediate, long redraw)
{
    if (type == m_nSizingType)
    {
        if (redraw && m_pRoot)
            (void)m_pRoot->InvalidateTotal(1);
        return 0;
    }
    // Type 1 brings in the pixel row and its info panel, any other type the print ones.
    CWidget* inRow = Find(type == 1 ? kPixelRowID : kPrintRowID);
    CWidget* outRow = Find(type == 1 ? kPrintRowID : kPixelRowID);
    CWidget* inPanel = Find(type == 1 ? kPixelInfoID : kPrintInfoID);
    CWidget* outPanel = Find(type == 1 ? kPrintInfoID : kPixelInfoID);
    // Checked before anything moves, so on failure both the view and m_nSizingType stay as they
    // were.
    if (!inRow || !outRow || !inPanel || !outPanel)
        return 22;
    if (CQK2Control* tab = GetLocalControl(kTabHostID))
    {
        float value = type == 1 ? 0.0f : 1.0f;
        (void)tab->ProcessData(msgControlValue, this, xymeasure::At(&value), 1);
    }
    // Without an application the switch has to be immediate, because Slide calls the application's
    // heartbeat through that pointer.
    if (immediate || !CAppBase::m_pApp)
    {
        (void)inRow->SetPosition(0, inRow->ClientRect().top, 0);
        (void)inPanel->SetPosition(inPanel->ClientRect().left, 0, 0);
        (void)inRow->SetVisibility(1, 0);
        (void)inPanel->SetVisibility(1, 0);
        (void)outRow->SetVisibility(0, 0);
        (void)outPanel->SetVisibility(0, 0);
        if (redraw && m_pRoot)
            (void)m_pRoot->InvalidateTotal(1);
    }
    else
        (void)Slide(inRow, outRow, inPanel, outPanel);
    // Set last, so while Slide runs the heartbeat, m_nSizingType still holds the type being left.
    m_nSizingType = int32_t(type);
    return 0;
}

// Animates the change of view: the rows move sideways and the info panels upwards, each new one
// directly behind the old. It does not return before the movement is over.
long CQK4XYMeasure::Slide(CWidget* inRow, CWidget* outRow, CWidget* inPanel, CWidget* outPanel)
{
    for (CWidget* w : {inRow, outRow, inPanel, outPanel})
        (void)w->SetVisibility(1, 0);
    const long rowFrom = outRow->Width();
    const long panelFrom = outPanel->Height();
    CAppBase* app = CAppBase::m_pApp;
    CTimer clock;
    clock.StartTimer();
    // Positions come from the elapsed time, not from a step count, so slow frames make the
    // movement coarser but not longer.
    for (;;)
    {
        const uint32_t elapsed = clock.ElapsedMilliSeconds();
        if (elapsed >= kSlideMs || elapsed >= kSlideCapMs)
            break;
        // The share of the way still to go, from 1 down to 0. Halfway with rows 400 wide, the new
        // row stands at 200 and the old one at -200.
        const float left = 1.0f - float(elapsed) / float(kSlideMs);
        const long rowX = Round(float(rowFrom) * left);
        const long panelY = Round(float(panelFrom) * left);
        (void)inRow->SetPosition(rowX, inRow->ClientRect().top, 0);
        (void)outRow->SetPosition(rowX - long(outRow->Width()), outRow->ClientRect().top, 0);
        (void)inPanel->SetPosition(inPanel->ClientRect().left, panelY, 0);
        (void)outPanel->SetPosition(outPanel->ClientRect().left, panelY - long(outPanel->Height()),
                                    1);
        // Stops early if the heartbeat answers non-zero or the application object has changed. The
        // lines after the loop set the final positions in either case.
        if (app->AppHeartbeat() != 0 || app != CAppBase::m_pApp)
            break;
    }
    (void)inRow->SetPosition(0, inRow->ClientRect().top, 0);
    (void)outRow->SetPosition(-long(outRow->Width()), outRow->ClientRect().top, 0);
    (void)inPanel->SetPosition(inPanel->ClientRect().left, 0, 0);
    (void)outPanel->SetPosition(outPanel->ClientRect().left, -long(outPanel->Height()), 1);
    return 0;
}

// ---------------------------------------------------------------------------
// Focus and keys

long CQK4XYMeasure::SetInitialFocus()
{
    // Picks the width edit of the row on view and selects its whole text, so that typing replaces
    // it.
    CTxEdWidget* editor = Editor(m_nSizingType == 1 ? kPixelWidthID : kPrintWidthID);
    if (!editor)
        return 0;
    (void)editor->SetFocus(1);
    return editor->SelectText(1);
}

CWidget* CQK4XYMeasure::TextEditTabTarget(long id, long forward)
{
    // Tab runs in a ring within one row: width, height, the two percents if P, the resolution if S
    // and D, then width again. With all of them on, forward from the height percent goes to the
    // resolution; with D off it goes to the width. Shift+Tab takes the same ring backwards.
    const bool P = m_Setup.m_fPositionFields != 0;
    const bool S = SizeMode();
    const bool D = m_Setup.m_fResolutionEditable != 0;
    long to = -1;
    switch (id)
    {
    case kPixelWidthID:
        to = forward ? kPixelHeightID
                     : (S && D ? kPixelResolutionID
                        : P    ? kPixelHeightPercentID
                               : kPixelHeightID);
        break;
    case kPixelHeightID:
        to = forward ? (P   ? kPixelWidthPercentID
                        : S ? (D ? kPixelResolutionID : kPixelWidthID)
                            : kPixelWidthID)
                     : kPixelWidthID;
        break;
    case kPixelWidthPercentID:
        to = forward ? kPixelHeightPercentID : kPixelHeightID;
        break;
    case kPixelHeightPercentID:
        to = forward ? (S ? (D ? kPixelResolutionID : kPixelWidthID) : kPixelWidthID)
                     : kPixelWidthPercentID;
        break;
    case kPixelResolutionID:
        to = forward ? kPixelWidthID : (P ? kPixelHeightPercentID : kPixelHeightID);
        break;
    case kPrintWidthID:
        to = forward ? kPrintHeightID
                     : (S && D ? kPrintResolutionID
                        : P    ? kPrintHeightPercentID
                               : kPrintHeightID);
        break;
    case kPrintHeightID:
        to = forward ? (P   ? kPrintWidthPercentID
                        : S ? (D ? kPrintResolutionID : kPrintWidthID)
                            : kPrintWidthID)
                     : kPrintWidthID;
        break;
    case kPrintWidthPercentID:
        to = forward ? kPrintHeightPercentID : kPrintHeightID;
        break;
    case kPrintHeightPercentID:
        to = forward ? (S ? (D ? kPrintResolutionID : kPrintWidthID) : kPrintWidthID)
                     : kPrintWidthPercentID;
        break;
    case kPrintResolutionID:
        to = forward ? kPrintWidthID : (P ? kPrintHeightPercentID : kPrintHeightID);
        break;
    default:
        return nullptr;
    }
    // Null when the target has no editor; EditKey then leaves the focus where it is.
    return Editor(to);
}

// Installed by LocalSetup on each edit, with the measure as context. Setting handled claims the
// key for the edit.
long CQK4XYMeasure::EditKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* measure = static_cast<CQK4XYMeasure*>(context);
    const long id = measure->EditID(widget);
    if (id < 0 || !widget)
        return 0;
    switch (key)
    {
    case 9:
    {
        handled = widget;
        CAppBase* app = CAppBase::m_pApp;
        const long forward = app && app->IsShiftKeyDown() ? 0 : 1;
        // The text applies as the focus leaves it.
        if (long r = measure->ApplyEdit(id))
            return r;
        // The target is looked up after the text is applied, and its text is selected so that
        // typing replaces it.
        if (auto* next = dynamic_cast<CTxEdWidget*>(measure->TextEditTabTarget(id, forward)))
        {
            (void)next->SetFocus(1);
            (void)next->SelectText(1);
        }
        return 0;
    }
    case 13:
    case 27:
    {
        // Escape applies what was typed too: it only leaves the edit.
        // Return goes on to the pane that holds the measure once the text
        // is applied: the pane opens with the focus in an edit, and Return
        // there confirms it with the size typed, as its OK button does.
        if (key == 27)
            handled = widget;
        if (long r = measure->ApplyEdit(id))
            return r;
        // Setting the focus to nothing is what leaves the edit, for Return and Escape alike.
        if (CBackdrop* backdrop = widget->Backdrop())
            (void)backdrop->PropagateSetFocus(nullptr, nullptr, 0);
        return 0;
    }
    default:
        // Other keys go to the widget's own handler, without which this hook would swallow
        // ordinary typing.
        return widget->KeyDown(handled, key);
    }
}

long CQK4XYMeasure::EditClick(void* context, CWidget* widget, CWidget*& handled, gCPoint& point)
{
    auto* measure = static_cast<CQK4XYMeasure*>(context);
    auto* editor = dynamic_cast<CTxEdWidget*>(widget);
    if (!editor || measure->EditID(widget) < 0)
        return 0;
    CBackdrop* backdrop = widget->Backdrop();
    // An edit that already has the focus treats the click as usual, for example to place the
    // caret. The first click, below, takes the focus and selects the whole text instead.
    if (backdrop && backdrop->FocusWidget() == widget)
        return widget->ButtonDownL(handled, point);
    handled = widget;
    (void)editor->SetFocus(1);
    return editor->SelectText(1);
}

long CQK4XYMeasure::RootMessage(void* context, CWidget*, uint32_t id, void* data, uint64_t)
{
    auto* measure = static_cast<CQK4XYMeasure*>(context);
    if (id == msgFocusLost)
    {
        // For this message data is the widget that lost the focus, and the cast is valid for this
        // id alone. EditID answers -1 for null and for widgets that are not edits here, and those
        // are ignored.
        const long edit = measure->EditID(static_cast<CWidget*>(data));
        if (edit >= 0)
            (void)measure->ApplyEdit(edit);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Requests and reports

long CQK4XYMeasure::SetTraceButtonActive(long active, long redraw)
{
    // Position mode creates no such button, so there the call does nothing and answers 0.
    CQK2Control* button = GetLocalControl(kSourceSizeID);
    return button ? button->SetActive(active, 1, redraw) : 0;
}

long CQK4XYMeasure::SetActive(long active, long, long redraw)
{
    if (!m_pRoot)
        return 0;
    (void)m_pRoot->SetActive(active ? 1 : 0);
    // An inactive measure stays visible at about half opacity, 128 of 255.
    return m_pRoot->SetOpacity(active ? 255 : 128, redraw);
}

long CQK4XYMeasure::Active()
{
    return m_pRoot ? m_pRoot->Active() : 0;
}

long CQK4XYMeasure::UpdateCustomColourItems(CPixel colour, long)
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    return 0;
}

// The meaning of data and value depends on the code: data may be a control, or a menu id stored as
// a pointer, and value may be a number or an address. Each case must cast them its own way.
long CQK4XYMeasure::ProcessLocalData(uint32_t code, const void* data, int64_t value, long)
{
    switch (code)
    {
    case msgLoadTracingImage:
        // With m_fTrace set the owner decides whether there is a source, so changes of the
        // application's tracing image do not touch the button.
        if (!m_Setup.m_fTrace)
            (void)SetTraceButtonActive(1, 1);
        return 0;
    case msgClearTracingImage:
        if (!m_Setup.m_fTrace)
            (void)SetTraceButtonActive(0, 1);
        return 0;
    case msgControlClicked:
        ClickButton(static_cast<CQK2Control*>(const_cast<void*>(data)));
        return 0;
    case msgControlValueChanged:
    {
        auto* control = static_cast<const CQK2Control*>(data);
        const float* at = reinterpret_cast<const float*>(intptr_t(value));
        // Looking the control up by its id and comparing pointers keeps out a foreign control that
        // happens to use the same id.
        if (!control || !at || GetLocalControl(control->ID()) != control)
            return 0;
        // Tab value 0 is sizing type 1, the pixel view. This call is not immediate, so the change
        // is animated.
        if (control->ID() == kTabHostID)
            return SetSizingType(*at == 0.0f ? 1 : 0, 0, 1);
        // Switching the lock recomputes nothing; the ratio takes effect with the next edit.
        if (control->ID() == kLockID)
            m_fConstrain = *at == 1.0f ? 1 : 0;
        return 0;
    }
    case msgPopupMenuChoice:
        return HandleLocalPopupSelection(long(intptr_t(data)), long(value));
    case msgPromptAccepted:
        return HandlePromptAnswer(data, value);
    case msgYesNoAnswer:
        return HandleOverwriteAnswer(data, value);
    default:
        return 0;
    }
}

void CQK4XYMeasure::ClickButton(CQK2Control* button)
{
    if (!button || GetLocalControl(button->ID()) != button)
        return;
    switch (button->ID())
    {
    case kWindowSizeID:
    {
        // Takes the main window's backdrop size as the new pixel size. If there is no window or
        // its backdrop is not a widget, nothing changes.
        CWindowBase* window = CAppBase::m_pMainWnd;
        CBackdropFace* root = window ? window->GetBackdrop() : nullptr;
        if (auto* widget = dynamic_cast<CWidget*>(root))
            (void)UpdateSizeEdits(1, gCPoint(int32_t(widget->Width()), int32_t(widget->Height())),
                                  1);
        return;
    }
    case kSourceSizeID:
    {
        if (m_Setup.m_fTrace)
        {
            // The owner is asked again on each click, and 0 ends it without a change.
            long available = 0;
            (void)Notify(msgMeasureTrace, xymeasure::At(&available));
            if (!available)
                return;
            // The -1 marks a size that nobody filled in; if x still holds it after the message,
            // the current size stays.
            gCPoint size(-1, -1);
            (void)Notify(msgMeasureSourceSize, xymeasure::At(&size));
            if (size.x != -1)
                (void)UpdateSizeEdits(1, size, 1);
            return;
        }
        CImage* tracing = nullptr;
        (void)GetBackboneData(msgTracingImage, this, xymeasure::At(&tracing));
        if (tracing)
            (void)UpdateSizeEdits(1, gCPoint(tracing->GetWidth(), tracing->GetHeight()), 1);
        return;
    }
    case kUnitsButtonID:
        OpenUnitsMenu(button->Root());
        return;
    case kPresetButtonID:
        ShowPresetMenu(button->Root());
        return;
    default:
        return;
    }
}

void CQK4XYMeasure::OpenUnitsMenu(CWidget* anchor)
{
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kUnitsMenuID;
    info.m_nMenuID = kUnitsMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    info.m_fOnlyTheseTicks = 1;
    // Ticks the current unit. In pixels, code 0, no item is ticked, as the menu choices handled
    // below have no pixel unit.
    if (m_nUnits == 1)
        info.m_aTicked.push_back(kInches);
    else if (m_nUnits == 3)
        info.m_aTicked.push_back(kCentimetres);
    else if (m_nUnits == 2)
        info.m_aTicked.push_back(kMillimetres);
    (void)menus->DoPopupMenu(&info, this);
}

// Answers 2 for a choice from one of the measure's own two menus and 0 for a menu it does not
// know.
long CQK4XYMeasure::HandleLocalPopupSelection(long menu, long item)
{
    if (menu == kPresetMenuID)
    {
        switch (uint32_t(item))
        {
        case kWindowSizeItem:
        case k640Item:
        case k800Item:
        case k1024Item:
            ApplyInternalSizePreset(item);
            break;
        case kManageSizePresets:
            if (CQK3UIManagerFace* ui = UIManager())
                (void)ui->ExecuteCommand(long(kManageSizePresets), 0, this, 1);
            break;
        case kSaveSizeItem:
            (void)AddSizePreset(nullptr);
            break;
        default:
            // An item that is not one of the fixed entries above is taken as a custom preset.
            ApplyCustomSizePreset(item);
            break;
        }
        return 2;
    }
    if (menu != kUnitsMenuID)
        return 0;
    // Turns the menu item into a unit code. An unknown item keeps the current unit. The update
    // afterwards passes the stored pixels, so a new unit changes how the print size is written but
    // not the size itself.
    switch (uint32_t(item))
    {
    case kInches:
        m_nUnits = 1;
        break;
    case kCentimetres:
        m_nUnits = 3;
        break;
    case kMillimetres:
        m_nUnits = 2;
        break;
    default:
        break;
    }
    // The next new painting starts in the unit chosen here, also after a
    // restart.
    if (CQK3UIManagerFace* ui = UIManager())
        ui->SetMeasurementUnit(m_nUnits);
    (void)UpdateSizeEdits(1, m_ptPixels, 1);
    return 2;
}
