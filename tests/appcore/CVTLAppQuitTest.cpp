// The emergency end: a modified painting is kept as the restart painting the
// next start offers; nothing else, and never a half-written file over an
// older one.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "BackbonePayload.h"
#include "CProjectInfo.h"
#include "CVTLAppTestSupport.h"
#include "MessageIds.h"

using namespace appcoretest;

// Named, so that its helpers never meet another test file's in a unity build.
namespace forcequittest
{
// A backbone that says whether the painting is modified and writes a save
// into the file the record names, or fails it.
class CSavingBackbone : public CRecordingBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        (void)CRecordingBackbone::ProcessData(id, data, value, flag);
        if (id == msgModified && flag == 0)
        {
            *reinterpret_cast<int32_t*>(value) = g_nModified;
            return 0;
        }
        if (id == msgSaveProject)
        {
            const auto* project = reinterpret_cast<const CProjectInfo*>(value);
            g_sSavedInto = project->m_frFile.Reference().Ascii();
            std::ofstream(g_sSavedInto) << (g_nSaveResult ? "cut" : "painting");
            return g_nSaveResult;
        }
        return 0;
    }
    static inline int32_t g_nModified = 0;
    static inline long g_nSaveResult = 0;
    static inline std::string g_sSavedInto;
};

class CForceQuitApp : public CTestApp
{
protected:
    CVTLBackbone* NewBackbone() override { return new CSavingBackbone; }
};

class CForceShutdownTest : public CVTLAppTest
{
protected:
    fs::path Restart(const char* name = "QKRestart.ptg") const { return m_Root / "data" / "Pigmora" / name; }
    std::string Read(const fs::path& file) const
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct SCase
{
    const char* what;
    int32_t modified;
    long saveResult;
    const char* older; // an earlier restart painting, or null
    const char* after; // the restart painting after the end, or null
};

TEST_F(CForceShutdownTest, OnlyAModifiedPaintingReplacesTheRestartPaintingAndOnlyOnceWrittenWhole)
{
    const SCase cases[] = {
        {"modified", 1, 0, nullptr, "painting"},
        {"modified over an older one", 1, 0, "older", "painting"},
        {"not modified", 0, 0, "older", "older"},
        {"not modified, none before", 0, 0, nullptr, nullptr},
        {"the save fails", 1, 16, "older", "older"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::create_directories(Restart().parent_path());
        fs::remove(Restart());
        if (c.older)
            std::ofstream(Restart()) << c.older;
        CSavingBackbone::g_nModified = c.modified;
        CSavingBackbone::g_nSaveResult = c.saveResult;
        CSavingBackbone::g_sSavedInto.clear();
        CForceQuitApp app;
        Start(app);
        EXPECT_EQ(app.ForceShutdown(0), 0);
        EXPECT_EQ(app.TabletServices(), nullptr);
        if (c.after)
        {
            EXPECT_EQ(Read(Restart()), c.after);
        }
        else
        {
            EXPECT_FALSE(fs::exists(Restart()));
        }
        if (c.modified)
        {
            EXPECT_NE(CSavingBackbone::g_sSavedInto, Restart().string()) << "written under a working name first";
        }
        EXPECT_FALSE(fs::exists(Restart("QKRestart-writing.ptg"))) << "no part-written file left";
        EXPECT_TRUE(app.IsAppClosing());
    }
}
} // namespace forcequittest
