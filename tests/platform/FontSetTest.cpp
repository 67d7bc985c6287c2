// Text under a fontconfig of its own, offering one set of fonts: only the
// URW base-35 fonts (Type 1 and OpenType files of the same families, as a
// desktop with ghostscript has them), only DejaVu (the interface font the
// program ships), or only Type 1 files with the shipped face loaded, as
// the program loads it. Qt reads the installed fonts once for each
// application and fontconfig its settings once for each process, so every
// set runs in a child: this test program again, with the settings in
// FONTCONFIG_FILE and only the cases of CFontSetChild, which exist only in
// such a child.
#include <QApplication>
#include <QFont>
#include <QRawFont>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppDouble.h"
#include "CFontService.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage8.h"
#include "CMLTxEdWidget.h"
#include "CQtFontFilter.h"
#include "CQtFontService.h"
#include "CQtTextFont.h"
#include "CRichTextFontList.h"
#include "CRichTextWidget.h"
#include "CScopedService.h"
#include "CTableWidget.h"
#include "CTxWidget.h"
#include "QtTestSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFont.h"
#include "gCResourceIndex.h"

namespace
{
namespace fs = std::filesystem;

// Names the set a child runs under; set only in children.
constexpr char kSetVariable[] = "PIGMORA_FONT_SET";
// Set in a child whose fontconfig settings are built on a thread while its
// Qt application is made, as the program's start does.
constexpr char kPreparedVariable[] = "PIGMORA_FONT_PREPARED";
constexpr char kUrwType1[] = "/usr/share/fonts/type1/urw-base35";
constexpr char kUrwOpenType[] = "/usr/share/fonts/opentype/urw-base35";

// ---------------------------------------------------------------------------
// The child's cases

// Pixels of a picture whose alpha is over half.
long Inked(const CImage& image, int32_t top = 0, int32_t bottom = INT32_MAX)
{
    CImNav nav(const_cast<CImage*>(&image));
    long inked = 0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, nav.m_nHeight); ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            inked += nav.Row(y)[x].A() > 128 ? 1 : 0;
    return inked;
}

class CFontSetChild : public ::testing::Test
{
public:
    using Body = std::function<void(CFontSetChild&)>;
    CFontSetChild(std::string set, Body body) : m_sSet(std::move(set)), m_Body(std::move(body)) {}

    void SetUp() override
    {
        // Where the machine offers no font Qt can draw, the face the
        // program ships is all there is: loaded as the program loads it.
        if (m_sSet == "type1")
        {
            const std::string path = std::string(PIGMORA_BUILT_RESOURCES) + "/BaseFont.grf";
            gCFRef ref(gCString(std::u16string(path.begin(), path.end()).c_str()));
            ASSERT_EQ(m_BaseFontFile.Open(&ref, 1), 0);
            ASSERT_EQ(m_BaseFontIndex.SetupIndex(&m_BaseFontFile), 0);
            ASSERT_EQ(
                gCFont::LoadFromRes(gCString(u"QK3_BaseFont"), &m_BaseFontFile, &m_BaseFontIndex),
                0);
            gCFont* base = nullptr;
            ASSERT_EQ(gCFont::UseFont(base, gCString(u"QK3_BaseFont")), 0);
        }
    }
    void TestBody() override { m_Body(*this); }

    const std::string& Set() const { return m_sSet; }
    CQtFontService& Fonts() { return m_Fonts; }

private:
    static bool Prepare()
    {
        if (!std::getenv(kPreparedVariable))
            return false;
        CQtFontFilter::Prepare();
        return true;
    }

    std::string m_sSet;
    Body m_Body;
    bool m_fPrepared = Prepare();
    QApplication m_Application{g_argc, g_argv};
    CQtFontService m_Fonts;
    CScopedService<CFontService> m_Install{&m_Fonts};
    CAppDouble m_App;
    gCFile m_BaseFontFile;
    gCResourceIndex m_BaseFontIndex;
};

void TablesShowTheirText(CFontSetChild&)
{
    // A default row: 16 pixels for 12-point text.
    CTableWidget table;
    ASSERT_EQ(table.SetSize(200, 48, 0), 0);
    ASSERT_EQ(table.AddRow(0), 0);
    ASSERT_EQ(table.SetCellText(0, 0, gCString(u"Watercolour"), 0), 0);
    EXPECT_GT(Inked(table.Overlay(), 0, 16), 30);
    EXPECT_EQ(Inked(table.Overlay(), 16), 0);
    // Rows of 12 pixels are too short for the line: it shows cut off at the
    // row's bottom.
    ASSERT_EQ(table.SetRowHeight(12, 0), 0);
    EXPECT_GT(Inked(table.Overlay(), 0, 12), 20);
    EXPECT_EQ(Inked(table.Overlay(), 12), 0);
}

void TheMultiLineEditorShowsItsText(CFontSetChild&)
{
    // 14-point text in the table's rows of 16 pixels.
    CMLTxEdWidget editor;
    ASSERT_EQ(editor.SetSize(200, 64, 0), 0);
    ASSERT_EQ(editor.SetText(u"Watercolour\rOil", 0), 0);
    ASSERT_EQ(editor.GetRowCount(), 2);
    EXPECT_GT(Inked(editor.Overlay(), 0, 16), 30);
    EXPECT_GT(Inked(editor.Overlay(), 16, 32), 10);
}

void ALabelIsAsTallAsItsText(CFontSetChild&)
{
    CTxWidget label;
    ASSERT_EQ(label.SetText(gCString(u"Hg"), 1, 0), 0);
    CImNav8 nav(label.Image());
    int32_t top = INT32_MAX, bottom = -1;
    long inked = 0;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            if (nav.Row(y)[x] > 128)
            {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++inked;
            }
    ASSERT_GT(inked, 30);
    // The label is one line of the face as drawn, not a fifth more, and
    // holds the H and the g's tail below the baseline.
    const CTextFont* drawn = label.TextRenderer()->m_pFont->DrawingFont();
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(label.Height(), std::lround(drawn->Ascent() + drawn->Descent() + drawn->Leading()));
    EXPECT_GE(top, 0);
    EXPECT_GT(bottom, std::lround(drawn->Ascent()));
}

void TheRichTextEditorShowsItsText(CFontSetChild&)
{
    CRichTextWidget editor;
    ASSERT_EQ(editor.SetSize(200, 100, 0), 0);
    ASSERT_EQ(editor.SetText(gCString(u"Pigmora paints"), 0), 0);
    ASSERT_GE(editor.RowCount(), 1);
    ASSERT_NE(editor.Row(0)->m_imRow, nullptr);
    EXPECT_GT(Inked(*editor.Row(0)->m_imRow), 50);
}

void NoFaceMadeIsType1(CFontSetChild& child)
{
    for (const char16_t* family :
         {u"Helvetica", u"Times", u"Courier", u"Nimbus Sans", u"Nimbus Roman"})
        for (long style = 0; style < 4; ++style)
        {
            SCOPED_TRACE(QString::fromUtf16(family).toStdString() + " style " +
                         std::to_string(style));
            const auto font = child.Fonts().MakeFont(gCString(family), style & 1, style >> 1, 12);
            ASSERT_NE(font, nullptr);
            const QRawFont raw = QRawFont::fromFont(static_cast<const CQtTextFont&>(*font).Font());
            ASSERT_TRUE(raw.isValid());
            EXPECT_FALSE(raw.fontTable("head").isEmpty()) << raw.familyName().toStdString();
        }
}

std::vector<std::u16string> Families(CFontService& fonts)
{
    gCArray<gCString> names;
    EXPECT_EQ(fonts.FamilyNames(names), 0);
    std::vector<std::u16string> out;
    for (long k = 0; k < names.GetSize(); ++k)
        out.emplace_back(names[k].c_str());
    return out;
}

void TheListNamesEachFamilyOncePlainly(CFontSetChild& child)
{
    const std::vector<std::u16string> families = Families(child.Fonts());
    ASSERT_FALSE(families.empty());
    for (const std::u16string& family : families)
    {
        EXPECT_EQ(family.find(u'['), std::u16string::npos)
            << QString::fromStdU16String(family).toStdString();
        EXPECT_EQ(std::count(families.begin(), families.end(), family), 1);
    }
    gCArray<gCString> faces;
    ASSERT_EQ(child.Fonts().FontNames(faces), 0);
    for (long k = 0; k < faces.GetSize(); ++k)
        EXPECT_EQ(faces[k].Find(gCString(u"[")), -1);
    const long nimbus = std::count(families.begin(), families.end(), u"Nimbus Sans");
    EXPECT_EQ(nimbus, child.Set() == "urw" ? 1 : 0) << "Type 1 files alone list nothing";
}

void PostScriptNamesFindTheirFamily(CFontSetChild& child)
{
    struct SCase
    {
        const char* set;
        const char16_t* name;
        const char16_t* family; // null: none
        long bold;
    };
    const SCase cases[] = {
        {"urw", u"NimbusSans-Bold", u"Nimbus Sans", 1},
        {"urw", u"TimesNewRomanPS-BoldMT", u"Nimbus Roman", 1},
        {"urw", u"CourierNewPS-BoldMT", u"Nimbus Mono PS", 1},
        {"dejavu", u"DejaVuSans-Bold", u"DejaVu Sans", 1},
        {"dejavu", u"TimesNewRomanPS-BoldMT", u"DejaVu Serif", 1},
        {"dejavu", u"NimbusSans-Bold", nullptr, 1},
        {"type1", u"DejaVuSans", u"DejaVu Sans", 0},
    };
    CRichTextFontList list;
    ASSERT_EQ(list.RebuildFontList(), 0);
    for (const SCase& c : cases)
    {
        if (child.Set() != c.set)
            continue;
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        long bold = 0, italic = 0;
        const long found = list.MatchFont(gCString(c.name), bold, italic);
        EXPECT_EQ(bold, c.bold);
        if (!c.family)
        {
            EXPECT_EQ(found, -1) << "fontconfig has no substitute of its own for it";
            continue;
        }
        ASSERT_GE(found, 0);
        EXPECT_EQ(std::u16string(list.m_aFonts[found].m_csName.c_str()), c.family);
    }
}

struct SChildCase
{
    const char* name;
    void (*body)(CFontSetChild&);
};

const SChildCase kChildCases[] = {
    {"TablesShowTheirText", &TablesShowTheirText},
    {"TheMultiLineEditorShowsItsText", &TheMultiLineEditorShowsItsText},
    {"ALabelIsAsTallAsItsText", &ALabelIsAsTallAsItsText},
    {"TheRichTextEditorShowsItsText", &TheRichTextEditorShowsItsText},
    {"NoFaceMadeIsType1", &NoFaceMadeIsType1},
    {"TheListNamesEachFamilyOncePlainly", &TheListNamesEachFamilyOncePlainly},
    {"PostScriptNamesFindTheirFamily", &PostScriptNamesFindTheirFamily},
};

// The child's cases exist only in a child, so that neither the test list
// nor an ordinary run shows them.
const bool s_fChildCasesRegistered = []
{
    const char* set = std::getenv(kSetVariable);
    if (!set)
        return false;
    for (const SChildCase& c : kChildCases)
    {
        const std::string name = set;
        void (*body)(CFontSetChild&) = c.body;
        ::testing::RegisterTest("CFontSetChild", c.name, nullptr, set, __FILE__, __LINE__,
                                [name, body]() -> ::testing::Test*
                                { return new CFontSetChild(name, body); });
    }
    return true;
}();

// ---------------------------------------------------------------------------
// The parent's side

bool HasFiles(const char* folder)
{
    std::error_code error;
    return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

// The folder of the DejaVu Sans fontconfig finds with the machine's own
// settings, as the build found it.
std::string DejaVuFolder()
{
    std::string file;
    if (FILE* pipe = popen("env -u FONTCONFIG_FILE -u FONTCONFIG_PATH fc-match -f '%{file}' "
                           "'DejaVu Sans:style=Book'",
                           "r"))
    {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            file.append(buffer, n);
        pclose(pipe);
    }
    return file.empty() ? std::string() : fs::path(file).parent_path().string();
}

// Settings that offer only the fonts of the folders, with the system's
// rules (aliases such as Helvetica for Nimbus Sans) and a cache of their
// own, in a new folder under the temporary folder.
std::string WriteSettings(const std::string& set, const std::vector<std::string>& folders)
{
    const fs::path root =
        fs::path(std::getenv("TMPDIR")) / ("fonts-" + set + "-" + std::to_string(getpid()));
    std::error_code error;
    fs::remove_all(root, error);
    fs::create_directories(root / "cache");
    std::ofstream out(root / "fonts.conf");
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM "
           "\"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
    for (const std::string& folder : folders)
        out << "  <dir>" << folder << "</dir>\n";
    out << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n"
        << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
    return (root / "fonts.conf").string();
}

// Runs the child's cases under the settings: its exit status and all it
// printed.
int RunChild(const std::string& set, const std::string& settings, bool prepared, const std::string& filter,
             std::string& output)
{
    int fds[2];
    if (pipe(fds))
        return -1;
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        setenv(kSetVariable, set.c_str(), 1);
        setenv("FONTCONFIG_FILE", settings.c_str(), 1);
        if (prepared)
            setenv(kPreparedVariable, "1", 1);
        // The child runs every case of the set, whichever share of this
        // program's tests its parent was given.
        unsetenv("GTEST_TOTAL_SHARDS");
        unsetenv("GTEST_SHARD_INDEX");
        const std::string only = "--gtest_filter=" + filter;
        execl("/proc/self/exe", "test_platform", only.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the child's cases, or only the one named (the first case of a child
// is the only one under the settings a Prepare built: Qt releases them with
// its application).
void RunSet(const std::string& set, const std::vector<std::string>& folders, bool prepared = false,
            const char* only = nullptr)
{
    std::string output;
    const std::string settings = WriteSettings(set, folders);
    const std::string filter = std::string("CFontSetChild.") + (only ? only : "*");
    const int status = RunChild(set, settings, prepared, filter, output);
    std::error_code error;
    fs::remove_all(fs::path(settings).parent_path(), error);
    EXPECT_EQ(status, 0) << output;
    const size_t cases = only ? 1 : std::size(kChildCases);
    const std::string passed = "[  PASSED  ] " + std::to_string(cases) + (cases == 1 ? " test." : " tests.");
    EXPECT_NE(output.find(passed), std::string::npos) << output;
}

TEST(CFontSets, OnlyTheUrwFontsStillShowEveryText)
{
    if (!HasFiles(kUrwType1) || !HasFiles(kUrwOpenType))
        GTEST_SKIP() << "the URW base-35 fonts (fonts-urw-base35) are not installed here";
    RunSet("urw", {kUrwType1, kUrwOpenType});
}

TEST(CFontSets, OnlyDejaVuShowsEveryText)
{
    const std::string folder = DejaVuFolder();
    ASSERT_FALSE(folder.empty()) << "fontconfig finds no DejaVu Sans (fonts-dejavu-core)";
    RunSet("dejavu", {folder});
}

TEST(CFontSets, WithOnlyType1FilesTheShippedFaceShowsEveryText)
{
    if (!HasFiles(kUrwType1))
        GTEST_SKIP() << "the URW base-35 fonts (fonts-urw-base35) are not installed here";
    RunSet("type1", {kUrwType1});
}

TEST(CFontSets, Type1FilesStayOutWhenTheSettingsAreReadWhileTheApplicationIsMade)
{
    if (!HasFiles(kUrwType1))
        GTEST_SKIP() << "the URW base-35 fonts (fonts-urw-base35) are not installed here";
    RunSet("type1", {kUrwType1}, true, "TheListNamesEachFamilyOncePlainly");
}
} // namespace
