/*
 * Holds the style for text, such as font, size and alignment, and keeps it in step with the rest
 * of the program. SetToolProperty stores a change and sends it on, GetToolProperty asks for the
 * current value before answering, and ProcessLocalData handles colour, metallic and whole-style
 * messages. While TakeOverStyle adopts a reported style, m_fSyncing stops SetToolProperty from
 * sending the same values back. The style is saved as tagged blocks; loading passes them through
 * SanitiseStyle before the result is sent out.
 */
#include "CTextTool.h"

#include <algorithm>
#include <cmath>

#include "CColourHi.h"
#include "CQK3ProjectIOFace.h"
#include "CRichTextFont.h"
#include "CRichTextFontList.h"
#include "CTextList.h"
#include "CToolProperty.h"
#include "CVTLBackbone.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "gCImageList.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
constexpr uint32_t kFontListMissing = 5;

// std::clamp hands NaN back unchanged, so callers have to deal with it first.
float ClampSize(float size)
{
    return std::clamp(size, CTextTool::kMinSize, CTextTool::kMaxSize);
}

long RoundedIndex(float x)
{
    return long(x >= 0.0f ? x + 0.5f : x - 0.5f);
}
} // namespace

CTextTool::CTextTool()
{
    m_nType = kTextTool;
    // Text is never wiped off between strokes: there are none.
    m_fAutoClean = 0;
    SetDefaultStyle();
}

CTextTool::~CTextTool() = default;

void CTextTool::SetDefaultStyle()
{
    m_Style = STextLayerSettings{};
    m_Style.m_rSize = kDefaultSize;
    m_Style.m_csFontName = gCString(u"Helvetica");
    m_Style.m_nFontID = -1;
    m_Style.m_pxColour = CPixel(0xFF000000u);
    m_Style.m_nMetallic = 0;
    m_Style.m_nAlignment = 0;
}

void CTextTool::ResetTool()
{
    CToolBase::ResetTool();
    SetDefaultStyle();
    // Sent last, so that what goes out is the restored style and not the old one.
    Send(msgTextAllSettings, m_Style);
}

float CTextTool::ToolPixelSize(const CTabletPoint&)
{
    // This is the tool's own m_rSize, not the font size in m_Style: 0 gives 2.5 pixels, 0.5 gives
    // 38.75 and 1 gives 75.
    return 2.5f + (75.0f - 2.5f) * m_rSize;
}

// The backbone's list is shared and comes first; the tool's own list is made only when there is no
// backbone. The answer can change once a backbone appears, so the list is fetched anew for each
// use and not stored.
CRichTextFontList& CTextTool::Fonts()
{
    if (auto* backbone = dynamic_cast<CVTLBackbone*>(CVTLBackboneFace::Current()))
        return backbone->m_flFonts;
    if (!m_pOwnFonts)
        m_pOwnFonts = std::make_unique<CRichTextFontList>();
    return *m_pOwnFonts;
}

long CTextTool::RebuildFontList()
{
    CRichTextFontList& fonts = Fonts();
    if (long r = fonts.RebuildFontList())
        return r;
    CTextList* menu = CTextList::CreateSharedFromRes(kFontListID, nullptr, nullptr, nullptr);
    if (!menu)
        return kFontListMissing;
    const long count = fonts.m_aFonts.GetSize();
    // The menu is compared name by name in order and refilled only if it differs. Position
    // matters: the font setting is an index into the font list, so item i of the menu has to be
    // font i.
    bool same = menu->GetCount() == count;
    for (long i = 0; same && i < count; ++i)
        same = menu->GetTextByIndex(i) == fonts.m_aFonts[i].m_csName;
    if (!same)
    {
        (void)menu->Clear();
        for (long i = 0; i < count; ++i)
            if (long r = menu->Add(fonts.m_aFonts[i].m_csName, int32_t(kFontItemBase + i)))
                return r;
    }
    if (CAppBase::m_pApp)
        (void)gCImageList::CreateSharedFromRes(kFontImagesID, CAppBase::m_pApp->GetResourceFile(),
                                               CAppBase::m_pApp->GetResourceIndex());
    return 0;
}

long CTextTool::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    // The font list has to be rebuilt before the table below reads its size as the number of
    // choices.
    if (long r = RebuildFontList())
        return r;
    const HeadTool::SSetting settings[] = {
        {kSettingFont, CToolProperty::kChoice, int32_t(Fonts().m_aFonts.GetSize()), kFontListID, kFontImagesID},
        {kSettingSize, CToolProperty::kFontSize},
        {kSettingBold, CToolProperty::kToggle},
        {kSettingItalic, CToolProperty::kToggle},
        {kSettingUnderline, CToolProperty::kToggle},
        {kSettingAlignment, CToolProperty::kChoice, 3, kAlignmentListID, kAlignmentImagesID},
    };
    return HeadTool::AppendProperties(list, settings, int(std::size(settings)));
}

long CTextTool::SetToolProperty(uint32_t settingID, float value)
{
    auto setFlag = [&](int32_t& flag, uint32_t message)
    {
        // Any value but 0 switches the flag on, NaN included, since NaN compares unequal to 0.
        int32_t f = value != 0.0f ? 1 : 0;
        if (!m_fSyncing)
            Send(message, f);
        flag = f;
    };
    switch (settingID)
    {
    case kSettingBold:
        setFlag(m_Style.m_fBold, msgTextBold);
        break;
    case kSettingUnderline:
        setFlag(m_Style.m_fUnderline, msgTextUnderline);
        break;
    case kSettingItalic:
        setFlag(m_Style.m_fItalics, msgTextItalics);
        break;
    case kSettingFont:
    {
        CRichTextFontList& fonts = Fonts();
        const long count = fonts.m_aFonts.GetSize();
        // Without fonts the style stays as it is; the clamp below would otherwise get an upper
        // bound of -1 under a lower bound of 0.
        if (count == 0)
            break;
        // NaN lands on the first font.
        const float x = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, float(count));
        // The value was limited before rounding because converting a huge float to long is
        // undefined. With five fonts, 2.5 picks index 3, while 9 is first cut to 5 and then to
        // index 4.
        const long index = std::clamp(RoundedIndex(x), 0L, count - 1);
        CRichTextFont font = fonts.m_aFonts[index];
        m_Style.m_csFontName = font.m_csName;
        m_Style.m_nFontID = int64_t(font.m_nReference);
        // During a takeover the new font is stored but not announced, as the news came from
        // outside.
        if (!m_fSyncing)
            Send(msgTextFont, font);
        break;
    }
    case kSettingSize:
    {
        float size = std::isnan(value) ? kDefaultSize : ClampSize(value);
        m_Style.m_rSize = size;
        if (!m_fSyncing)
            Send(msgTextFontSize, size);
        break;
    }
    case kSettingAlignment:
    {
        // The limits lie inside the range of int32_t, so the conversion is defined for every
        // finite value. The choice itself is not limited to 0 .. 2 here; SanitiseStyle does that
        // for loaded styles.
        int32_t alignment = std::isfinite(value) ? int32_t(std::clamp(value, -2.0e9f, 2.0e9f)) : 0;
        m_Style.m_nAlignment = alignment;
        if (!m_fSyncing)
            Send(msgTextAlignment, alignment);
        break;
    }
    default:
        break;
    }
    return 0;
}

// Reading a property can change m_Style: the tool's value goes out as the starting answer, and
// what comes back is stored as well as returned.
float CTextTool::GetToolProperty(uint32_t settingID)
{
    auto getFlag = [&](int32_t& flag, uint32_t message)
    {
        int32_t f = flag;
        Ask(message, f);
        flag = f ? 1 : 0;
        return float(flag);
    };
    switch (settingID)
    {
    case kSettingBold:
        return getFlag(m_Style.m_fBold, msgTextBold);
    case kSettingUnderline:
        return getFlag(m_Style.m_fUnderline, msgTextUnderline);
    case kSettingItalic:
        return getFlag(m_Style.m_fItalics, msgTextItalics);
    case kSettingFont:
    {
        CRichTextFontList& fonts = Fonts();
        const long count = fonts.m_aFonts.GetSize();
        if (count == 0)
            return 0.0f;
        CRichTextFont font;
        // The stored font is offered first, so it remains the answer if nobody supplies another.
        font.Set(m_Style.m_csFontName, uint64_t(m_Style.m_nFontID));
        Ask(msgTextFont, font);
        m_Style.m_csFontName = font.m_csName;
        m_Style.m_nFontID = int64_t(font.m_nReference);
        // Name and reference must both match. A font that is not in the list shows as index 0,
        // though m_Style keeps the real one.
        for (long i = 0; i < count; ++i)
            if (fonts.m_aFonts[i].m_csName == font.m_csName && fonts.m_aFonts[i].m_nReference == font.m_nReference)
                return float(i);
        return 0.0f;
    }
    case kSettingSize:
    {
        float size = m_Style.m_rSize;
        Ask(msgTextFontSize, size);
        m_Style.m_rSize = size;
        return size;
    }
    case kSettingAlignment:
        Ask(msgTextAlignment, m_Style.m_nAlignment);
        return float(m_Style.m_nAlignment);
    default:
        return 0.0f;
    }
}

long CTextTool::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The tool and its gCCmdTarget base may have different addresses, so a message sent by the
    // tool itself has to be recognised under either. Ignoring those keeps the colour set in
    // TakeOverStyle from being sent out again as a text colour.
    const bool fromElsewhere = data != static_cast<const void*>(this) &&
                               data != static_cast<const void*>(static_cast<gCCmdTarget*>(this));
    switch (id)
    {
    case msgSetCurrentMetallicity:
        if (fromElsewhere && value && flag)
        {
            // The integer argument carries a pointer, here to a float, which is why a zero value
            // is refused first.
            float metallic = *reinterpret_cast<const float*>(intptr_t(value));
            Send(msgTextMetallic, metallic);
        }
        break;
    case msgColourChanged:
        if (fromElsewhere && value)
        {
            CPixel colour = reinterpret_cast<const CColourHi*>(intptr_t(value))->m_colMain.Pixel();
            Send(msgTextColour, colour);
        }
        break;
    case msgTextLayerSettings:
        if (value)
        {
            auto* record = reinterpret_cast<STextLayerSettings*>(intptr_t(value));
            // The flag gives the direction: set, the tool adopts the record; clear, the record is
            // filled from the tool.
            if (flag)
                TakeOverStyle(*record);
            else
                FillStyle(*record);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CTextTool::TakeOverStyle(const STextLayerSettings& reported)
{
    // The destructor clears the flag on every way out, so a later return added below cannot leave
    // the tool silent.
    struct CSyncing
    {
        explicit CSyncing(int32_t& flag) : m_rFlag(flag) { m_rFlag = 1; }
        ~CSyncing() { m_rFlag = 0; }
        int32_t& m_rFlag;
    } syncing(m_fSyncing);

    if (reported.m_fBold != m_Style.m_fBold)
        (void)SetToolProperty(kSettingBold, float(reported.m_fBold));
    if (reported.m_fUnderline != m_Style.m_fUnderline)
        (void)SetToolProperty(kSettingUnderline, float(reported.m_fUnderline));
    if (reported.m_fItalics != m_Style.m_fItalics)
        (void)SetToolProperty(kSettingItalic, float(reported.m_fItalics));
    if (reported.m_rSize != m_Style.m_rSize)
        (void)SetToolProperty(kSettingSize, reported.m_rSize);
    if (!(reported.m_csFontName == m_Style.m_csFontName))
    {
        // SetToolProperty takes a list index, so the name has to be looked up. A font missing from
        // the list leaves the tool's font as it was.
        CRichTextFontList& fonts = Fonts();
        for (long i = 0; i < fonts.m_aFonts.GetSize(); ++i)
            if (fonts.m_aFonts[i].m_csName == reported.m_csFontName)
            {
                (void)SetToolProperty(kSettingFont, float(i));
                break;
            }
    }
    CPixel current(0u);
    (void)GetBackboneData(msgMainColourPixel, this, int64_t(reinterpret_cast<intptr_t>(&current)));
    // The comparison is with the backbone's main colour and not with m_Style, since that is where
    // the colour is set. Alpha takes part in the comparison but is not passed on.
    if (reported.m_pxColour.Value() != current.Value())
    {
        float rgb[3] = {float(reported.m_pxColour.R()) / 255.0f, float(reported.m_pxColour.G()) / 255.0f,
                        float(reported.m_pxColour.B()) / 255.0f};
        (void)SetBackboneData(msgSetCurrentColour, this, int64_t(reinterpret_cast<intptr_t>(rgb)));
    }
    float metallic = 0.0f;
    Ask(msgSetCurrentMetallicity, metallic);
    // The record counts metallic from 0 to 255 and the message from 0 to 1: 51 becomes 0.2.
    const float reportedMetallic = float(reported.m_nMetallic) / 255.0f;
    if (reportedMetallic != metallic)
    {
        metallic = reportedMetallic;
        Send(msgSetCurrentMetallicity, metallic);
    }
    if (reported.m_nAlignment != m_Style.m_nAlignment)
        (void)SetToolProperty(kSettingAlignment, float(reported.m_nAlignment));
}

void CTextTool::FillStyle(STextLayerSettings& record)
{
    // Both values start from the tool's own style, which therefore stands if no answer comes.
    CPixel colour = m_Style.m_pxColour;
    (void)GetBackboneData(msgMainColourPixel, this, int64_t(reinterpret_cast<intptr_t>(&colour)));
    float metallic = float(m_Style.m_nMetallic) / 255.0f;
    Ask(msgSetCurrentMetallicity, metallic);
    m_Style.m_pxColour = colour;
    // Rounded and limited to a byte's range: 0.5 gives 127.5 and is stored as 128.
    m_Style.m_nMetallic = int32_t(std::clamp(std::lround(metallic * 255.0f), 0L, 255L));
    record = m_Style;
}

long CTextTool::SaveLocalToolData(gCStream& stream)
{
    const gCString name = m_Style.m_csFontName.GetLeft(kSavedNameLength);
    // The zeros stand where older readers expected the rest of a fixed
    // name field.
    const long padding = (kNameField - name.GetLength()) * 2;
    // Two bytes for each UTF-16 unit of the name field. The padding written is the part the name
    // leaves free, so kSavedNameLength must not exceed kNameField, or the count would turn
    // negative.
    const uint8_t zeros[kNameField * 2] = {};
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagBold), m_Style.m_fBold))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagUnderline), m_Style.m_fUnderline))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagItalic), m_Style.m_fItalics))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagSize), m_Style.m_rSize))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagFontName), name))
        return r;
    if (long r = gCPersistencyUtils::WritePersistencyBlock(&stream, int32_t(tagNamePadding), zeros, padding))
        return r;
    // An id of -1 is written as an unsigned number with all bits set, and the cast on loading
    // turns it back into -1.
    if (long r = gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagFontID), uint64_t(m_Style.m_nFontID)))
        return r;
    // Colour and metallic value are not among the blocks, so loading leaves the tool's present
    // ones alone.
    return gCPersistencyUtils::WritePersistencyData(&stream, int32_t(tagAlignment), m_Style.m_nAlignment);
}

long CTextTool::LoadLocalToolData(gCStream& stream, long length)
{
    if (length < 0)
        return 16;
    const int64_t start = stream.GetFilePos();
    const int64_t end = start + length;
    // A length that runs past the stream is refused before a single setting has changed.
    if (stream.Length() < end)
        return 16;
    constexpr int64_t kHeaderBytes = 12;
    while (stream.GetFilePos() < end)
    {
        const int64_t at = stream.GetFilePos();
        // A header is a 4-byte tag and an 8-byte size. A shorter remainder cannot be a block and
        // is skipped by the final SetFilePos.
        if (end - at < kHeaderBytes)
            break;
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        // The size is compared with the room left, not added to the position, so a huge one cannot
        // overflow. With the end at 100 and a block at 60, at most 28 bytes are accepted.
        if (size < 0 || size > end - (at + kHeaderBytes))
        {
            (void)stream.SetFilePos(end);
            return 16;
        }
        if (long r = ParseLoadBlock(stream, tag, size))
            return r;
        // The next position comes from the header and not from what was read, so unknown tags and
        // blocks with extra bytes are stepped over.
        if (long r = stream.SetFilePos(at + kHeaderBytes + size))
            return r;
    }
    if (long r = stream.SetFilePos(end))
        return r;
    // The blocks were stored as read, so the limits have to be applied before the style is sent
    // out.
    SanitiseStyle();
    Send(msgTextAllSettings, m_Style);
    return 0;
}

long CTextTool::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    switch (tag)
    {
    case tagBold:
        // A block too short for its value is no error: the setting keeps what it had. The other
        // fixed-size tags do the same.
        return size >= 4 ? stream.ReadInt32(m_Style.m_fBold) : 0;
    case tagUnderline:
        return size >= 4 ? stream.ReadInt32(m_Style.m_fUnderline) : 0;
    case tagItalic:
        return size >= 4 ? stream.ReadInt32(m_Style.m_fItalics) : 0;
    case tagSize:
    {
        float size32 = 0.0f;
        if (size < 4)
            return 0;
        if (long r = stream.ReadReal(size32))
            return r;
        // The scale is applied before SanitiseStyle, so the size limits hold for the scaled value.
        m_Style.m_rSize = size32 * CQK3ProjectIOFace::m_rScriptLoadScale;
        return 0;
    }
    case tagFontName:
    {
        gCString name;
        if (long r = stream.ReadString(name))
            return r;
        long n = name.GetLength();
        // Trailing blanks are cut because fonts are matched by their exact name: "Helvetica " with
        // a space would not be found. A name of blanks alone becomes empty.
        while (n > 0 && (name[n - 1] == u'\t' || name[n - 1] == u' ' || name[n - 1] == u'\n' || name[n - 1] == u'\r'))
            --n;
        m_Style.m_csFontName = name.GetLeft(n);
        return 0;
    }
    case tagFontID:
    {
        uint64_t id = 0;
        if (size < 8)
            return 0;
        if (long r = stream.ReadUint64(id))
            return r;
        m_Style.m_nFontID = int64_t(id);
        return 0;
    }
    case tagAlignment:
        return size >= 4 ? stream.ReadInt32(m_Style.m_nAlignment) : 0;
    default:
        return 0;
    }
}

void CTextTool::SanitiseStyle()
{
    // A stored size of 1e9 or NaN would reach the font renderer.
    m_Style.m_rSize = std::isfinite(m_Style.m_rSize) ? ClampSize(m_Style.m_rSize) : kDefaultSize;
    // TakeOverStyle compares flags as numbers, so a stored 2 would differ from a reported 1
    // although both mean on.
    m_Style.m_fBold = m_Style.m_fBold ? 1 : 0;
    m_Style.m_fItalics = m_Style.m_fItalics ? 1 : 0;
    m_Style.m_fUnderline = m_Style.m_fUnderline ? 1 : 0;
    // These are the three choices that GetPropertyList offers.
    m_Style.m_nAlignment = std::clamp(m_Style.m_nAlignment, 0, 2);
}
