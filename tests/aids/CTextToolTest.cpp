// The text tool: the look it keeps, clamped as the settings pane sets it,
// exchanged with the active text layer without echoes, stored in its tagged
// records and read back safely, and the font menu built from the font list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CColourHi.h"
#include "CHeadlessFontService.h"
#include "CQK3ProjectIOFace.h"
#include "CRichTextFont.h"
#include "CRichTextFontList.h"
#include "CScopedService.h"
#include "CTextList.h"
#include "CTextTool.h"
#include "CToolProperty.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace texttooltest
{
// What the tool sent or asked, with the value read at the moment of the
// call; the layer's answers to questions come from `answer*`.
class CTextBackbone : public gCCmdTarget
{
public:
    // One logged message. A numeric payload goes into number and a font name into text; whatever a
    // message does not carry stays 0 or empty.
    struct CSent
    {
        uint32_t id;
        long flag;
        double number;
        std::u16string text;
    };

    // The payload's address arrives packed in value. A nonzero flag means the sender is setting
    // something; zero means it is asking, and the answer is written back through the same pointer.
    // The text cases copy the payload before any answer overwrites it, so the log shows what the
    // tool offered rather than what it got back.
    long ProcessData(uint32_t id, const void*, int64_t value, long flag) override
    {
        void* p = reinterpret_cast<void*>(intptr_t(value));
        CSent sent{id, flag, 0.0, {}};
        switch (id)
        {
        case msgTextBold:
        case msgTextUnderline:
        case msgTextItalics:
        case msgTextAlignment:
            sent.number = *static_cast<int32_t*>(p);
            // Applies to all four integer messages, alignment included. With answerFlag at -1 the
            // tool's own value stays in place, as if no layer had replied.
            if (!flag && answerFlag >= 0)
                *static_cast<int32_t*>(p) = answerFlag;
            break;
        case msgTextFontSize:
        case msgTextMetallic:
            sent.number = *static_cast<float*>(p);
            break;
        // A double holds any 32-bit value exactly, so the packed colour survives the trip through
        // number.
        case msgTextColour:
            sent.number = static_cast<CPixel*>(p)->Value();
            break;
        case msgTextFont:
            sent.text.assign(static_cast<CRichTextFont*>(p)->m_csName.c_str());
            break;
        case msgTextAllSettings:
        {
            auto* s = static_cast<STextLayerSettings*>(p);
            sent.number = s->m_rSize;
            sent.text.assign(s->m_csFontName.c_str());
            break;
        }
        case msgMainColourPixel:
            if (!flag)
                *static_cast<CPixel*>(p) = currentColour;
            break;
        case msgSetCurrentColour:
        {
            // The colour comes as three floats from 0 to 1. Rounding matters: 0.2 * 255 may land
            // just below 51, and truncation would then turn 0x33 into 0x32. Alpha is forced to
            // full.
            const float* rgb = static_cast<float*>(p);
            currentColour = CPixel(0xFF000000u | uint32_t(std::lround(rgb[0] * 255.0f)) << 16 |
                                   uint32_t(std::lround(rgb[1] * 255.0f)) << 8 |
                                   uint32_t(std::lround(rgb[2] * 255.0f)));
            break;
        }
        case msgSetCurrentMetallicity:
            if (flag)
                currentMetallic = *static_cast<float*>(p);
            else
                *static_cast<float*>(p) = currentMetallic;
            // Read after the branch, so a set logs the new value and a question logs the value
            // handed back.
            sent.number = currentMetallic;
            break;
        default:
            break;
        }
        // Messages without a case above are logged too, with number 0 and empty text.
        log.push_back(sent);
        return 0;
    }

    // Returns copies in order of arrival, so for a set followed by a question, element 0 is the
    // set and element 1 the question.
    std::vector<CSent> Of(uint32_t id) const
    {
        std::vector<CSent> found;
        for (const CSent& s : log)
            if (s.id == id)
                found.push_back(s);
        return found;
    }
    // The text messages the layer would apply.
    long TextSets() const
    {
        // Each condition adds 0 or 1 whatever nonzero value flag has. The range test relies on the
        // text message ids lying together from msgTextBold to msgTextAllSettings; questions are
        // left out because their flag is 0.
        long n = 0;
        for (const CSent& s : log)
            n += s.flag && s.id >= msgTextBold && s.id <= msgTextAllSettings;
        return n;
    }

    std::vector<CSent> log;
    // Negative means no answer; zero or more is written into the asker's variable.
    int32_t answerFlag = -1;
    // Stands for the paint colour shared by all tools: msgSetCurrentColour changes it and a
    // msgMainColourPixel question reads it.
    CPixel currentColour{0xFF000000u};
    float currentMetallic = 0.0f;
};

// Swaps the global backbone module for the lifetime of the object and puts the earlier one back
// afterwards. It does not own the module, which must outlive it.
class CScopedBackbone
{
public:
    // The old pointer is saved in the initialiser list, before the body replaces it.
    explicit CScopedBackbone(gCCmdTarget* module) : m_pPrevious(gCCmdTarget::m_pBackboneModule)
    {
        gCCmdTarget::SetBackboneModule(module);
    }
    ~CScopedBackbone() { gCCmdTarget::SetBackboneModule(m_pPrevious); }

private:
    gCCmdTarget* m_pPrevious;
};

// Reads the file from its start and leaves the position at the end of what it read, so callers
// must rewind before loading from the same file.
std::vector<uint8_t> SavedBytes(gCMemFile& file)
{
    std::vector<uint8_t> bytes(size_t(file.Length()));
    EXPECT_EQ(file.SetFilePos(0), 0);
    // An empty vector's data() may be null, so an empty file skips the read.
    if (!bytes.empty())
    {
        EXPECT_EQ(file.ReadBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    return bytes;
}

struct CRecord
{
    uint32_t tag;
    std::vector<uint8_t> payload;
};

// Splits a saved run into records: a 4-byte tag, an 8-byte payload size, then the payload. A
// record holding an int32_t therefore takes 12 + 4 = 16 bytes. A tail shorter than a header ends
// the walk.
std::vector<CRecord> SavedRecords(const std::vector<uint8_t>& bytes)
{
    std::vector<CRecord> records;
    size_t at = 0;
    while (at + 12 <= bytes.size())
    {
        uint32_t tag = 0;
        int64_t size = 0;
        // Payload lengths vary, so a header can start at an unaligned offset; memcpy reads it
        // without an unaligned access.
        std::memcpy(&tag, &bytes[at], 4);
        std::memcpy(&size, &bytes[at + 4], 8);
        EXPECT_LE(at + 12 + size_t(size), bytes.size());
        records.push_back({tag, std::vector<uint8_t>(bytes.begin() + long(at + 12),
                                                     bytes.begin() + long(at + 12 + size_t(size)))});
        at += 12 + size_t(size);
    }
    return records;
}

class CTextToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fontService.SetFamilies({gCString(u"Alpha Sans"), gCString(u"Beta Serif"), gCString(u"Gamma Mono")});
        // The families must be installed first, since the rebuild takes its three fonts from the
        // service. The tests count on their order: indices 0, 1 and 2.
        ASSERT_EQ(tool.Fonts().RebuildFontList(), 0);
        ASSERT_EQ(tool.Fonts().m_aFonts.GetSize(), 3);
        // Drops whatever was sent during construction and the rebuild, so each test counts its own
        // messages.
        backbone.log.clear();
    }
    // The scale is static and would otherwise carry over into later tests.
    void TearDown() override { CQK3ProjectIOFace::m_rScriptLoadScale = 1.0f; }

    // Loads a run of records written by the test.
    long Load(CTextTool& into, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& records,
              long cut = 0)
    {
        gCMemFile file;
        for (const auto& [tag, payload] : records)
            EXPECT_EQ(gCPersistencyUtils::WritePersistencyBlock(&file, int32_t(tag), payload.data(),
                                                               int64_t(payload.size())),
                      0);
        // cut makes the declared length differ from the bytes written: a positive cut declares
        // less than the file holds, a negative one more.
        const long length = long(file.Length()) - cut;
        EXPECT_EQ(file.SetFilePos(0), 0);
        return into.LoadLocalToolData(file, length);
    }
    // Gives the raw bytes of v, so the type of the argument fixes the payload size. Callers write
    // int32_t(1) or 50.0f to get four bytes.
    template <class T> static std::vector<uint8_t> Of(T v)
    {
        std::vector<uint8_t> b(sizeof v);
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    }

    // Members are built in this order and destroyed in reverse. The tool comes last so that the
    // app double, the font service and the backbone are in place for its whole life, and the
    // global backbone is restored before the double behind it goes away.
    CAppDouble app;
    CHeadlessFontService fontService;
    CScopedService<CFontService> installFonts{&fontService};
    CTextBackbone backbone;
    CScopedBackbone installBackbone{&backbone};
    CTextTool tool;
};

TEST_F(CTextToolTest, StartsWithTheDefaultLookAndResetSendsItWhole)
{
    EXPECT_EQ(tool.m_nType, CToolBase::kTextTool);
    EXPECT_EQ(tool.AutoClean(), 0);
    // Moves two fields off their defaults so that the reset has something to undo.
    tool.m_Style.m_rSize = 50.0f;
    tool.m_Style.m_fBold = 1;
    tool.ResetTool();
    const STextLayerSettings& s = tool.m_Style;
    EXPECT_EQ(s.m_rSize, 24.0f);
    EXPECT_EQ(s.m_fBold, 0);
    EXPECT_EQ(s.m_csFontName, gCString(u"Helvetica"));
    EXPECT_EQ(s.m_nFontID, -1);
    EXPECT_EQ(s.m_pxColour.Value(), 0xFF000000u);
    // The reset goes out as one message with the whole look, not as one message per field.
    const auto sent = backbone.Of(msgTextAllSettings);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].number, 24.0);
    EXPECT_EQ(sent[0].text, u"Helvetica");
    // The pixel size follows the shared size setting.
    tool.m_rSize = 1.0f;
    // This is the tool's own m_rSize, separate from the type size in m_Style, which is still 24
    // here.
    EXPECT_FLOAT_EQ(tool.ToolPixelSize(CTabletPoint()), 75.0f);
    EXPECT_FLOAT_EQ(tool.ToolAdvance(8.0f), 2.6f);
}

TEST_F(CTextToolTest, SettingsFromThePaneAreClampedStoredAndSent)
{
    // Sizes are held to 4..1000. Any nonzero toggle value counts as on, so 0.3 stores 1. Alignment
    // drops its fraction, so 2.7 gives 2 and not 3.
    const struct
    {
        uint32_t id;
        float value;
        uint32_t message;
        double stored;
    } cases[] = {
        {CTextTool::kSettingSize, 2.0f, msgTextFontSize, 4.0},
        {CTextTool::kSettingSize, 5000.0f, msgTextFontSize, 1000.0},
        {CTextTool::kSettingSize, 36.0f, msgTextFontSize, 36.0},
        {CTextTool::kSettingBold, 0.3f, msgTextBold, 1.0},
        {CTextTool::kSettingUnderline, 1.0f, msgTextUnderline, 1.0},
        {CTextTool::kSettingItalic, 1.0f, msgTextItalics, 1.0},
        {CTextTool::kSettingAlignment, 2.7f, msgTextAlignment, 2.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        backbone.log.clear();
        EXPECT_EQ(tool.SetToolProperty(c.id, c.value), 0);
        // Reading a property also asks the layer, which is where the second message counted below
        // comes from. The double gives no answer here, so the stored value comes back.
        EXPECT_EQ(tool.GetToolProperty(c.id), float(c.stored));
        const auto sent = backbone.Of(c.message);
        ASSERT_EQ(sent.size(), 2u); // the set, then the question
        EXPECT_EQ(sent[0].flag, 1);
        EXPECT_EQ(sent[0].number, c.stored);
    }
    // A font index is rounded and held to the list.
    const struct
    {
        float index;
        const char16_t* font;
    } fonts[] = {{-3.0f, u"Alpha Sans"}, {1.5f, u"Gamma Mono"}, {1.4f, u"Beta Serif"}, {9.0f, u"Gamma Mono"}};
    // Rounding comes with clamping to 0..2: -3 gives 0, 1.4 gives 1, 1.5 gives 2 and 9 gives 2.
    for (const auto& f : fonts)
    {
        backbone.log.clear();
        EXPECT_EQ(tool.SetToolProperty(CTextTool::kSettingFont, f.index), 0);
        EXPECT_EQ(tool.m_Style.m_csFontName, gCString(f.font));
        // One message, because this loop does not read the property back.
        ASSERT_EQ(backbone.Of(msgTextFont).size(), 1u);
        EXPECT_EQ(backbone.Of(msgTextFont)[0].text, f.font);
    }
}

TEST_F(CTextToolTest, TheLayersAnswerIsWhatTheToolKeeps)
{
    // The layer will answer "off" while the tool holds "on", so the read has to return and store
    // the layer's value.
    backbone.answerFlag = 0;
    tool.m_Style.m_fBold = 1;
    EXPECT_EQ(tool.GetToolProperty(CTextTool::kSettingBold), 0.0f);
    EXPECT_EQ(tool.m_Style.m_fBold, 0);
    // The question offers the tool's own flag as the default.
    EXPECT_EQ(backbone.Of(msgTextBold)[0].number, 1.0);
    EXPECT_EQ(backbone.Of(msgTextBold)[0].flag, 0);
    // An answer other than 0 or 1 is normalised: 7 is returned and stored as 1.
    backbone.answerFlag = 7;
    EXPECT_EQ(tool.GetToolProperty(CTextTool::kSettingItalic), 1.0f);
    EXPECT_EQ(tool.m_Style.m_fItalics, 1);
    // The font's index is that of the listed font the answer names.
    ASSERT_EQ(tool.SetToolProperty(CTextTool::kSettingFont, 2.0f), 0);
    // The double leaves msgTextFont questions unanswered, so the name looked up is Gamma Mono, set
    // just above, at index 2.
    EXPECT_EQ(tool.GetToolProperty(CTextTool::kSettingFont), 2.0f);
}

TEST_F(CTextToolTest, AReportedStyleIsTakenOverWithoutEchoAndThePaneSendsItAfterwards)
{
    // Starts from a listed font other than the reported one, so the change of name shows.
    ASSERT_EQ(tool.SetToolProperty(CTextTool::kSettingFont, 1.0f), 0);
    backbone.log.clear();
    STextLayerSettings reported = tool.m_Style;
    reported.m_fBold = 1;
    reported.m_fItalics = 1;
    reported.m_fUnderline = 1;
    reported.m_rSize = 60.0f;
    reported.m_csFontName = gCString(u"Gamma Mono");
    reported.m_nAlignment = 1;
    reported.m_pxColour = CPixel(0xFF336699u);
    reported.m_nMetallic = 51;
    // A flag of 1 marks this as the layer reporting its style; with 0 the same message asks for
    // the tool's.
    EXPECT_EQ(tool.ProcessLocalData(msgTextLayerSettings, nullptr, int64_t(intptr_t(&reported)), 1), 0);
    // The guard has to be down again once the report is handled, as the pane's changes further on
    // must reach the layer.
    EXPECT_EQ(tool.m_fSyncing, 0);
    EXPECT_EQ(backbone.TextSets(), 0);
    EXPECT_EQ(tool.m_Style.m_fBold, 1);
    EXPECT_EQ(tool.m_Style.m_fItalics, 1);
    EXPECT_EQ(tool.m_Style.m_fUnderline, 1);
    EXPECT_EQ(tool.m_Style.m_rSize, 60.0f);
    EXPECT_EQ(tool.m_Style.m_csFontName, gCString(u"Gamma Mono"));
    EXPECT_EQ(tool.m_Style.m_nAlignment, 1);
    // The colour and metallicity become the ones every tool paints with.
    EXPECT_EQ(backbone.currentColour.Value(), 0xFF336699u);
    // Metallicity is a byte in the style and a fraction outside it: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(backbone.currentMetallic, 0.2f);

    // These values equal what the tool now holds, yet each must still be sent: a change from the
    // pane is not skipped for being the same.
    for (uint32_t id : {CTextTool::kSettingBold, CTextTool::kSettingItalic, CTextTool::kSettingUnderline})
        ASSERT_EQ(tool.SetToolProperty(id, 1.0f), 0);
    ASSERT_EQ(tool.SetToolProperty(CTextTool::kSettingSize, 60.0f), 0);
    // Three toggles and the size. The log was not cleared after the report, which added no sets.
    EXPECT_EQ(backbone.TextSets(), 4);
    EXPECT_EQ(backbone.Of(msgTextFontSize)[0].number, 60.0);
}

TEST_F(CTextToolTest, AReportedFontThatIsNotListedKeepsTheToolsFont)
{
    ASSERT_EQ(tool.SetToolProperty(CTextTool::kSettingFont, 1.0f), 0);
    STextLayerSettings reported = tool.m_Style;
    reported.m_csFontName = gCString(u"Delta Script");
    // The id must be turned down along with the name; keeping 77 beside Beta Serif would pair one
    // font's name with another's id.
    reported.m_nFontID = 77;
    EXPECT_EQ(tool.ProcessLocalData(msgTextLayerSettings, nullptr, int64_t(intptr_t(&reported)), 1), 0);
    EXPECT_EQ(tool.m_Style.m_csFontName, gCString(u"Beta Serif"));
    EXPECT_EQ(tool.m_Style.m_nFontID, -1);
}

TEST_F(CTextToolTest, AQuestionForTheStyleIsAnsweredWithTheCurrentColour)
{
    backbone.currentColour = CPixel(0xFF102030u);
    backbone.currentMetallic = 0.5f;
    tool.m_Style.m_rSize = 30.0f;
    STextLayerSettings record;
    // With flag 0 the tool fills the caller's record, taking colour and metallicity from the
    // backbone and the rest from its own style.
    EXPECT_EQ(tool.ProcessLocalData(msgTextLayerSettings, nullptr, int64_t(intptr_t(&record)), 0), 0);
    EXPECT_EQ(record.m_pxColour.Value(), 0xFF102030u);
    // 0.5 * 255 = 127.5, rounded up to 128.
    EXPECT_EQ(record.m_nMetallic, 128);
    EXPECT_EQ(record.m_rSize, 30.0f);
    // Helvetica is not among the three listed fonts; the answer gives the stored name as it
    // stands.
    EXPECT_EQ(record.m_csFontName, gCString(u"Helvetica"));
    // Asking also refreshes the tool's own copy, not just the record handed out.
    EXPECT_EQ(tool.m_Style.m_nMetallic, 128);
}

TEST_F(CTextToolTest, ColourAndMetallicityFromElsewhereFollowIntoTheText)
{
    float metallic = 0.75f;
    // The second argument is the sender. The backbone as sender gets the value passed on to the
    // text; the tool as sender, in the next call, adds no message, hence the single entry below.
    EXPECT_EQ(tool.ProcessLocalData(msgSetCurrentMetallicity, &backbone, int64_t(intptr_t(&metallic)), 1), 0);
    // The tool's own changes do not come back to it.
    EXPECT_EQ(tool.ProcessLocalData(msgSetCurrentMetallicity, &tool, int64_t(intptr_t(&metallic)), 1), 0);
    ASSERT_EQ(backbone.Of(msgTextMetallic).size(), 1u);
    EXPECT_EQ(backbone.Of(msgTextMetallic)[0].number, 0.75);
    CColourHi state;
    state.m_colMain.SetPixel(CPixel(0xFF804020u));
    EXPECT_EQ(tool.ProcessData(msgColourChanged, &backbone, int64_t(intptr_t(&state)), 1), 0);
    ASSERT_EQ(backbone.Of(msgTextColour).size(), 1u);
    EXPECT_EQ(uint32_t(backbone.Of(msgTextColour)[0].number), 0xFF804020u);
}

TEST_F(CTextToolTest, SavedRecordsRoundTripAndTheScriptScaleScalesTheSize)
{
    tool.m_Style.m_fBold = 1;
    tool.m_Style.m_fUnderline = 1;
    tool.m_Style.m_rSize = 40.0f;
    tool.m_Style.m_csFontName = gCString(u"Beta Serif");
    // Both 32-bit halves are nonzero, so an id cut to 32 bits on the way would show.
    tool.m_Style.m_nFontID = int64_t(0x0000000500000007);
    tool.m_Style.m_nAlignment = 2;
    gCMemFile file;
    ASSERT_EQ(tool.SaveLocalToolData(file), 0);
    const std::vector<CRecord> records = SavedRecords(SavedBytes(file));
    ASSERT_EQ(records.size(), 8u);
    // The eight records carry consecutive tags, 0xFF003F01 to 0xFF003F08, in file order.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].tag, 0xFF003F01u + i);
    EXPECT_EQ(records[6].payload, Of(uint64_t(0x0000000500000007)));

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        CQK3ProjectIOFace::m_rScriptLoadScale = scale;
        // A fresh tool for each pass, so the values checked can come from the file alone.
        CTextTool loaded;
        backbone.log.clear();
        // Reading the records back, and each earlier pass, left the position at the end.
        ASSERT_EQ(file.SetFilePos(0), 0);
        ASSERT_EQ(loaded.LoadLocalToolData(file, long(file.Length())), 0);
        EXPECT_EQ(file.GetFilePos(), file.Length());
        EXPECT_EQ(loaded.m_Style.m_fBold, 1);
        EXPECT_EQ(loaded.m_Style.m_fUnderline, 1);
        EXPECT_EQ(loaded.m_Style.m_fItalics, 0);
        // Only the size takes the scale: 40 stays 40 at scale 1 and becomes 80 at scale 2.
        EXPECT_EQ(loaded.m_Style.m_rSize, 40.0f * scale);
        EXPECT_EQ(loaded.m_Style.m_csFontName, gCString(u"Beta Serif"));
        EXPECT_EQ(loaded.m_Style.m_nFontID, int64_t(0x0000000500000007));
        EXPECT_EQ(loaded.m_Style.m_nAlignment, 2);
        // The layer hears the loaded look once, after the whole run.
        ASSERT_EQ(backbone.Of(msgTextAllSettings).size(), 1u);
        EXPECT_EQ(backbone.Of(msgTextAllSettings)[0].number, 40.0 * scale);
    }
}

TEST_F(CTextToolTest, ALongFontNameSavesItsFirst255CharactersAndTenZeroBytes)
{
    std::u16string name(300, u'x');
    // Index 254 is the 255th character, the last one kept; the mark shows that the cut falls right
    // after it.
    name[254] = u'y';
    tool.m_Style.m_csFontName = gCString(name.c_str());
    gCMemFile file;
    ASSERT_EQ(tool.SaveLocalToolData(file), 0);
    const std::vector<CRecord> records = SavedRecords(SavedBytes(file));
    ASSERT_EQ(records.size(), 8u);
    EXPECT_EQ(records[5].tag, CTextTool::tagNamePadding);
    EXPECT_EQ(records[5].payload, std::vector<uint8_t>(10, 0));
    CTextTool loaded;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(loaded.LoadLocalToolData(file, long(file.Length())), 0);
    EXPECT_EQ(loaded.m_Style.m_csFontName.GetLength(), 255);
    EXPECT_EQ(loaded.m_Style.m_csFontName[254], u'y');
}

TEST_F(CTextToolTest, ALoadedNameLosesTrailingSpacesAndLineBreaks)
{
    gCMemFile file;
    // A lone name record is a valid run. The space inside the name must survive while the mixed
    // spaces, tab and line breaks after it go.
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&file, int32_t(CTextTool::tagFontName),
                                                       gCString(u"Gamma Mono \t\r\n  ")),
              0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(tool.LoadLocalToolData(file, long(file.Length())), 0);
    EXPECT_EQ(tool.m_Style.m_csFontName, gCString(u"Gamma Mono"));
}

TEST_F(CTextToolTest, LoadedValuesAreHeldToWhatTheRendererDraws)
{
    // Comparisons with NaN are false, so a clamp built on them alone can let it through. The cases
    // expect NaN and infinity to fall back to the default of 24 instead of a limit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float size;
        float scale;
        int32_t flag;
        int32_t alignment;
        float wantSize;
        int32_t wantFlag;
        int32_t wantAlignment;
    } cases[] = {
        {1.0e9f, 1.0f, 5, 9, 1000.0f, 1, 2},   {nan, 1.0f, -1, -4, 24.0f, 1, 0},
        {inf, 1.0f, 0, 1, 24.0f, 0, 1},        {600.0f, 2.0f, 0, 0, 1000.0f, 0, 0},
        {3.0f, 1.0f, 1, 2, 4.0f, 1, 2},
    };
    // The size is clamped after scaling: 600 * 2 = 1200 is held to 1000. Any nonzero flag, -1
    // included, becomes 1, and alignment is held to 0..2, so 9 gives 2 and -4 gives 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.size);
        CQK3ProjectIOFace::m_rScriptLoadScale = c.scale;
        CTextTool loaded;
        backbone.log.clear();
        ASSERT_EQ(Load(loaded, {{CTextTool::tagSize, Of(c.size)},
                                {CTextTool::tagBold, Of(c.flag)},
                                {CTextTool::tagItalic, Of(c.flag)},
                                {CTextTool::tagUnderline, Of(c.flag)},
                                {CTextTool::tagAlignment, Of(c.alignment)}}),
                  0);
        EXPECT_EQ(loaded.m_Style.m_rSize, c.wantSize);
        EXPECT_EQ(loaded.m_Style.m_fBold, c.wantFlag);
        EXPECT_EQ(loaded.m_Style.m_fItalics, c.wantFlag);
        EXPECT_EQ(loaded.m_Style.m_fUnderline, c.wantFlag);
        EXPECT_EQ(loaded.m_Style.m_nAlignment, c.wantAlignment);
        ASSERT_EQ(backbone.Of(msgTextAllSettings).size(), 1u);
        // The layer must get the corrected size, not the raw one from the file.
        EXPECT_EQ(backbone.Of(msgTextAllSettings)[0].number, c.wantSize);
    }
}

TEST_F(CTextToolTest, AShortStreamOrAnOverrunningRecordIsRefusedAndNothingIsSent)
{
    // Each record takes 12 + 4 = 16 bytes, 32 in all. A cut of -4 declares 36 bytes, more than the
    // stream has; a cut of 2 declares 30, which ends inside the size record.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> records = {
        {CTextTool::tagBold, Of(int32_t(1))}, {CTextTool::tagSize, Of(50.0f)}};
    // The block says it is longer than the stream.
    EXPECT_EQ(Load(tool, records, -4), 16);
    // The last record runs past the block.
    EXPECT_EQ(Load(tool, records, 2), 16);
    EXPECT_EQ(tool.m_Style.m_rSize, 24.0f);
    EXPECT_EQ(backbone.Of(msgTextAllSettings).size(), 0u);
    // Unknown tags are stepped over.
    EXPECT_EQ(Load(tool, {{0xFF003F99u, Of(int64_t(3))}, {CTextTool::tagSize, Of(50.0f)}}), 0);
    // Reaching the size means the unknown record was skipped by its stated length, 12 + 8 = 20
    // bytes.
    EXPECT_EQ(tool.m_Style.m_rSize, 50.0f);
}

TEST_F(CTextToolTest, TheFontMenuFollowsTheFontListAndIsLeftAloneWhenItMatches)
{
    auto* menu = new CTextList;
    menu->SetResourceID(CTextTool::kFontListID);
    // A single stale entry, so the menu cannot match the font list and has to be rebuilt.
    ASSERT_EQ(menu->Add(gCString(u"Old Font"), 1), 0);
    ASSERT_EQ(app.GetPool(eResourcePoolLists)->Add(menu), 0);

    gCArray<CToolProperty*> list;
    // This call both fills the list and brings the font menu up to date, which is checked further
    // down.
    ASSERT_EQ(tool.GetPropertyList(&list), 0);
    ASSERT_EQ(list.GetSize(), 6);
    const struct
    {
        uint32_t id;
        int32_t kind, e1, e2, e3;
    } want[] = {
        {CTextTool::kSettingFont, CToolProperty::kChoice, 3, 50150, 50155},
        {CTextTool::kSettingSize, CToolProperty::kFontSize, 0, 0, 0},
        {CTextTool::kSettingBold, CToolProperty::kToggle, 0, 0, 0},
        {CTextTool::kSettingItalic, CToolProperty::kToggle, 0, 0, 0},
        {CTextTool::kSettingUnderline, CToolProperty::kToggle, 0, 0, 0},
        {CTextTool::kSettingAlignment, CToolProperty::kChoice, 3, 50160, 50165},
    };
    // The order is checked as well as the content. For the font entry, m_nExtra1 equals the number
    // of listed fonts.
    for (long i = 0; i < list.GetSize(); ++i)
    {
        EXPECT_EQ(list[i]->m_nSettingID, want[i].id);
        EXPECT_EQ(list[i]->m_nKind, want[i].kind);
        EXPECT_EQ(list[i]->m_nExtra1, want[i].e1);
        EXPECT_EQ(list[i]->m_nExtra2, want[i].e2);
        EXPECT_EQ(list[i]->m_nExtra3, want[i].e3);
        // The properties belong to the caller once the list is filled, so the test deletes them.
        delete list[i];
    }
    ASSERT_EQ(menu->GetCount(), 3);
    EXPECT_EQ(menu->GetTextByIndex(2), gCString(u"Gamma Mono"));
    // Rebuilt entries get ids counting up from 0x17200000 by index.
    EXPECT_EQ(menu->ID(2), 0x17200002);

    // Matching entries keep their ids: the menu was not rebuilt.
    menu->SetID(1, 42);
    // The 42 is a marker: a rebuild would have numbered this entry afresh.
    ASSERT_EQ(tool.RebuildFontList(), 0);
    EXPECT_EQ(menu->ID(1), 42);
    // A font list that cannot be read offers nothing.
    fontService.SetUnreadable(true);
    gCArray<CToolProperty*> none;
    // The failure is returned as an error and the list stays empty, with no partial set of
    // properties to delete.
    EXPECT_EQ(tool.GetPropertyList(&none), 24);
    EXPECT_EQ(none.GetSize(), 0);
}
} // namespace texttooltest
