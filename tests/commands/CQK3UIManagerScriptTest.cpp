// The recording hooks: the texts each hook hands the script manager, in any
// locale, only while recording, and binary data in chunks.
#include <clocale>
#include <locale.h>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "CScriptValueText.h"
#include "CTempFolder.h"
#include "QtTestSupport.h"
#include "CommandTestSupport.h"

using namespace commandtest;

namespace
{
// Each unit outside ASCII becomes one '?', so the result is as long as the input and an unexpected
// character shows up as a mismatch instead of vanishing.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text)
        out += u < 0x80 ? char(u) : '?';
    return out;
}

struct SHookRow
{
    // Only a label for failure messages; several rows call the same hook with different values.
    const char* hook;
    // Takes the manager as an argument, so the one shared table can be run against the fresh m_UI
    // of each test.
    std::function<void(CQK3UIManager&)> call;
    // Empty when the id has no command name, as in the last row.
    const char* name;
    const char* paramType;
    const char* text;
};

// Each hook once, with the command it is called for.
const std::vector<SHookRow>& HookRows()
{
    // The C++ type of each literal picks the overload and with it the expected type name: 0.5f
    // gives "real", while 1234567.0 is a double and gives "real64". Reals keep six significant
    // digits, so 1234567.0 becomes 1.23457e+06. A pixel is 0x0 followed by eight hex digits, zeros
    // kept. The lowest int32 is spelled -2147483647 - 1 because 2147483648 does not fit in an int.
    // An id without a name is still recorded, with an empty name.
    static const std::vector<SHookRow> rows = {
        {"pixel", [](CQK3UIManager& ui) { ui.Script(0xB2DFA196, CPixel(0xFF000000u)); },
         "CID_ShowShadowEditDialog", "Pixel", "0x0FF000000"},
        {"pixel 0", [](CQK3UIManager& ui) { ui.Script(0xB2DFA196, CPixel(0u)); }, "CID_ShowShadowEditDialog",
         "Pixel", "0x000000000"},
        {"pixel mixed", [](CQK3UIManager& ui) { ui.Script(0xB2DFA196, CPixel(0xFF804020u)); },
         "CID_ShowShadowEditDialog", "Pixel", "0x0FF804020"},
        {"flag", [](CQK3UIManager& ui) { ui.ScriptF(0xB2DFA1B3, 5); }, "CID_SetPreciseMode", "flag", "true"},
        {"flag 0", [](CQK3UIManager& ui) { ui.ScriptF(0xB2DFA1B3, 0); }, "CID_SetPreciseMode", "flag", "false"},
        {"real", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AA, 0.5f); }, "CID_SetTraceOpacityValue", "real",
         "0.5"},
        {"small real", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AA, 1e-7f); }, "CID_SetTraceOpacityValue",
         "real", "1e-07"},
        {"real64", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AA, 1234567.0); }, "CID_SetTraceOpacityValue",
         "real64", "1.23457e+06"},
        {"layer prop", [](CQK3UIManager& ui) { ui.ScriptLayerProp(0xB2DFA179, 3, 0.25f); },
         "CID_SetSpecificLayerOpacity", "LayerProp", "3, 0.25"},
        {"two numbers", [](CQK3UIManager& ui) { ui.Script(0xB2DFA180, 2u, 4294967295u); },
         "CID_MoveSpecificLayer", "LayerTwoOp", "2, 4294967295"},
        {"uint8", [](CQK3UIManager& ui) { ui.Script(0xB2DFA184, uint8_t(200)); }, "CID_AddSpecificLayerToToolbox",
         "uint8", "200"},
        {"int8", [](CQK3UIManager& ui) { ui.Script(0xB2DFA184, int8_t(-3)); }, "CID_AddSpecificLayerToToolbox",
         "int8", "-3"},
        {"uint16", [](CQK3UIManager& ui) { ui.Script(0xB2DFA184, uint16_t(65535)); },
         "CID_AddSpecificLayerToToolbox", "uint16", "65535"},
        {"int16", [](CQK3UIManager& ui) { ui.Script(0xB2DFA184, int16_t(-32768)); },
         "CID_AddSpecificLayerToToolbox", "int16", "-32768"},
        {"uint32", [](CQK3UIManager& ui) { ui.Script(0xB2DFA185, 4000000000u); }, "CID_ToolSelect", "uint32",
         "4000000000"},
        {"int32", [](CQK3UIManager& ui) { ui.Script(0xB2DFA185, int32_t(-2147483647 - 1)); }, "CID_ToolSelect",
         "int32", "-2147483648"},
        {"uint64", [](CQK3UIManager& ui) { ui.Script(0xB2DFA185, std::numeric_limits<uint64_t>::max()); },
         "CID_ToolSelect", "uint64", "18446744073709551615"},
        {"int64", [](CQK3UIManager& ui) { ui.Script(0xB2DFA185, std::numeric_limits<int64_t>::min()); },
         "CID_ToolSelect", "int64", "-9223372036854775808"},
        {"point", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, gCPoint(-4, 17)); }, "CID_CreateRulerAtPoint",
         "Point2D", "-4, 17"},
        {"real point", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, gCRPoint(0.125f, -2.5f)); },
         "CID_CreateRulerAtPoint", "RPoint2D", "0.125, -2.5"},
        {"3-D point", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, C3Point(1, -2, 3)); },
         "CID_CreateRulerAtPoint", "Point3D", "1, -2, 3"},
        {"real 3-D point", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, C3RPoint(0.5f, 1e10f, -0.0f)); },
         "CID_CreateRulerAtPoint", "RPoint3D", "0.5, 1e+10, -0"},
        {"rect", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, gCRect(1, 2, 30, 40)); }, "CID_CreateRulerAtPoint",
         "Rect", "1, 2, 30, 40"},
        {"real rect", [](CQK3UIManager& ui) { ui.Script(0xB2DFA1AD, gCRRect(0.5f, 1.5f, 100.25f, 3e-5f)); },
         "CID_CreateRulerAtPoint", "RRect", "0.5, 1.5, 100.25, 3e-05"},
        {"plain", [](CQK3UIManager& ui) { ui.Script(0xB2DFA044); }, "File Save", "", ""},
        {"unknown id", [](CQK3UIManager& ui) { ui.Script(0xB2DFA12Du, 1u); }, "", "uint32", "1"},
    };
    return rows;
}

class CScriptHookTest : public CCommandTest
{
protected:
    // Every test here starts out recording; a test of another state has to set m_nState itself.
    void SetUp() override { m_Script.m_nState = CScriptManagerFace::kRecording; }

    void ExpectEveryHookWritesItsTexts()
    {
        for (const SHookRow& row : HookRows())
        {
            // Without this the count of one and the index 0 below would refer to the events of
            // earlier rows.
            m_Script.m_aCommands.clear();
            row.call(m_UI);
            // An ASSERT, because the next line reads element 0. It leaves only this helper, so the
            // remaining rows are then not checked.
            ASSERT_EQ(m_Script.m_aCommands.size(), 1u) << row.hook;
            const CFakeScriptManager::SCommandEvent& event = m_Script.m_aCommands[0];
            EXPECT_EQ(event.m_sKind, "Script") << row.hook;
            EXPECT_EQ(Narrow(event.m_sName), row.name) << row.hook;
            EXPECT_EQ(Narrow(event.m_sParamType), row.paramType) << row.hook;
            EXPECT_EQ(Narrow(event.m_sText), row.text) << row.hook;
        }
    }
};

// A German locale for the process: the installed one, else one compiled
// once with localedef into a folder of the test's own and found through
// LOCPATH; empty when neither can be had.
const std::string& GermanLocalePath()
{
    // Static, because the returned path points into this folder for as long as the process may
    // look the locale up. It is declared before path, whose initialiser uses it.
    static CTempFolder folder;
    // The lambda runs on the first call only, so localedef is started at most once and a failure
    // is remembered as the empty string.
    static const std::string path = [] {
        const std::string compiled = folder.Native("de_DE.UTF-8");
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled + "' >/dev/null 2>&1";
        // Answers the parent folder, not the compiled one: LOCPATH names a directory in which the
        // C library looks for a subfolder called de_DE.UTF-8.
        return std::system(command.c_str()) == 0 ? folder.Root() : std::string();
    }();
    return path;
}

// Sets LC_NUMERIC to de_DE.UTF-8 for a scope; Installed() tells whether the
// machine has it or could compile it.
class CGermanNumbers
{
public:
    // A null locale only queries the current setting. The answer is copied into a string because
    // later setlocale calls may overwrite the buffer it points to.
    CGermanNumbers() : m_sBefore(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_fInstalled = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        // A failed setlocale leaves the locale as it was. GermanLocalePath is asked only then, so
        // a machine with the locale installed never runs localedef.
        if (!m_fInstalled && !GermanLocalePath().empty())
        {
            // LOCPATH has to be set before the second attempt, which reads it. The member keeps
            // the setting alive for the whole scope instead of this block.
            m_pLocPath = std::make_unique<CEnv>("LOCPATH", GermanLocalePath());
            m_fInstalled = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    // The body runs before the members are destroyed, so the old locale is back before m_pLocPath
    // is let go.
    ~CGermanNumbers() { std::setlocale(LC_NUMERIC, m_sBefore.c_str()); }
    bool Installed() const { return m_fInstalled; }

private:
    std::string m_sBefore;
    std::unique_ptr<CEnv> m_pLocPath;
    bool m_fInstalled = false;
};
} // namespace

TEST_F(CScriptHookTest, EachHookWritesTheNameParamTypeAndValueText)
{
    ExpectEveryHookWritesItsTexts();
}

TEST_F(CScriptHookTest, AGermanNumericLocaleChangesNothing)
{
    // Must outlive the hook calls below; leaving through the skip restores the locale too.
    CGermanNumbers german;
    if (!german.Installed())
        GTEST_SKIP() << "de_DE.UTF-8 is neither installed nor can be compiled";
    char decimal[8];
    // Checks the effect of setlocale and not just its answer: were the decimal point still in use,
    // the hooks would pass without proving anything.
    std::snprintf(decimal, sizeof decimal, "%g", 0.5);
    ASSERT_STREQ(decimal, "0,5"); // the locale is in force for the C library
    ExpectEveryHookWritesItsTexts();
}

TEST_F(CScriptHookTest, NothingIsWrittenUnlessRecording)
{
    for (long state : {CScriptManagerFace::kIdle, CScriptManagerFace::kRecordingPaused,
                       CScriptManagerFace::kPlaying})
    {
        m_Script.m_nState = state;
        for (const SHookRow& row : HookRows())
            row.call(m_UI);
        const unsigned char bytes[3] = {1, 2, 3};
        // The table has no row for binary data, so that overload is called separately.
        m_UI.Script(0xB2DFA1B7, bytes, sizeof bytes);
        // The list is not cleared between states, so it has to stay empty through all three.
        EXPECT_TRUE(m_Script.m_aCommands.empty()) << state;
    }
    // Nor without a script manager.
    m_Backbone.m_pScript = nullptr;
    m_UI.Script(0xB2DFA044);
    m_UI.Script(0xB2DFA185, 1u);
    EXPECT_TRUE(m_Script.m_aCommands.empty());
}

TEST_F(CScriptHookTest, TheZoomCommandsAreNeverWritten)
{
    // SetUp left the manager recording, so it is the id alone that keeps these two out.
    m_UI.Script(0xB2DFA08E);
    m_UI.Script(0xB2DFA08F);
    EXPECT_TRUE(m_Script.m_aCommands.empty());
    m_UI.Script(0xB2DFA090); // Canvas reset Scale is
    // Exactly one event also shows that the zoom calls left nothing behind to be written late.
    ASSERT_EQ(m_Script.m_aCommands.size(), 1u);
    EXPECT_EQ(Narrow(m_Script.m_aCommands[0].m_sName), "Canvas reset Scale");
}

TEST_F(CScriptHookTest, BinaryDataArrivesInChunksOf256)
{
    // A length with a remainder (600 = 256 + 256 + 88), an exact multiple of 256, and no data at
    // all.
    for (size_t length : {size_t(600), size_t(512), size_t(0)})
    {
        m_Script.m_aCommands.clear();
        std::vector<unsigned char> bytes(length);
        // The factor 7 is odd, so any 256 bytes in a row take every byte value once: k = 36 gives
        // 255 and k = 37 wraps to 6.
        for (size_t k = 0; k < length; ++k)
            bytes[k] = static_cast<unsigned char>(k * 7 + 3);
        m_UI.Script(0xB2DFA1B7, bytes.data(), bytes.size()); // CID_InstallPackageFileFromData

        const auto& events = m_Script.m_aCommands;
        // Even empty data gives a start and an end event.
        ASSERT_GE(events.size(), 2u) << length;
        EXPECT_EQ(events.front().m_sKind, "StartBinary");
        EXPECT_EQ(Narrow(events.front().m_sName), "CID_InstallPackageFileFromData");
        EXPECT_EQ(events.back().m_sKind, "EndBinary");
        std::vector<size_t> sizes;
        std::u16string units;
        // Starts at 1 because the first event's m_sName holds the command name; in the later ones
        // the same field holds the data.
        for (size_t k = 1; k < events.size(); ++k)
        {
            EXPECT_EQ(events[k].m_sKind, k + 1 < events.size() ? "ContinueBinary" : "EndBinary");
            sizes.push_back(events[k].m_sName.size());
            units += events[k].m_sName;
        }
        // Full chunks travel as ContinueBinary and whatever is left goes with EndBinary, even when
        // that is nothing. So 512 bytes end in an empty chunk, and no bytes give a lone EndBinary
        // of size 0.
        const std::vector<size_t> expected = length == 600   ? std::vector<size_t>{256, 256, 88}
                                             : length == 512 ? std::vector<size_t>{256, 256, 0}
                                                             : std::vector<size_t>{0};
        EXPECT_EQ(sizes, expected) << length;
        ASSERT_EQ(units.size(), length);
        // Each byte travels as one 16-bit unit between 0x2500 and 0x25FF: the first byte, 3,
        // arrives as 0x2503.
        for (size_t k = 0; k < length; ++k)
            ASSERT_EQ(units[k], char16_t(0x2500 + bytes[k])) << k;
    }
}

// The real form is C's "%g" for every kind of value.
TEST(CScriptValueTextTest, RealsAreWrittenAsCsPercentG)
{
    // Chosen around the points where %g changes form: 1e-4 stays 0.0001 but 1e-5 becomes 1e-05,
    // and 999999.5 rounds up to 1e+06. Signed zero, infinities and NaN are included; comparing
    // texts lets NaN match.
    const double values[] = {0.0,     -0.0,      1.0,       0.1,     1e-7,        1e-5,     1e-4,   123456.0,
                             1234567, 999999.5,  9999995.0, 0.0001, 1.0 / 3.0,   -2.5e-300, 1e300,
                             3.4028234663852886e38, 1.401298464324817e-45, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::nan("")};
    for (double value : values)
    {
        char expected[64];
        // The C locale's own printf for the reference.
        locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
        // Switches this thread only, and the old locale is put back before c is freed, since a
        // locale in use must not be freed.
        locale_t previous = uselocale(c);
        std::snprintf(expected, sizeof expected, "%g", value);
        uselocale(previous);
        freelocale(c);
        EXPECT_EQ(Utf8(CScriptValueText::Real(value)), expected) << value;
    }
    // Floats are widened: the float nearest 0.1 shows as 0.1.
    EXPECT_EQ(Utf8(CScriptValueText::Real(0.1f)), "0.1");
}
