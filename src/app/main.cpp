#include "CApp.h"
#include "CAppWindow.h"
#include "CBlankBackdrop.h"
#include "CQtWindow.h"
#include "CQtStartup.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace
{
// The program's start until the application core exists: the string table
// made as the application's is (the immutable strings, then the system's
// with replacement), the main window over an empty backdrop, the heartbeat.
// INCOMPLETE: the language's own tables and fonts, the splash, the UI
// manager, the backbone and the documents of the launch belong to the
// application core.
class CPigmoraApp : public CApp
{
public:
    long InitResFile() override
    {
        if (m_StringTable.AppendFromRes(gCString(u"Resources:Languages:ImmutableStrings.gsf"), 0))
        {
            ReportError(16, gCString(u"Resources/Languages/ImmutableStrings.gsf"));
            return 24;
        }
        return CApp::InitResFile();
    }

    long Initialize(gCString) override
    {
        // The window's own interface is the widget toolkit's; until then the
        // backdrop is empty and the window shows its background.
        auto* backdrop = new CBlankBackdrop;
        if (long r = MakeWindow(backdrop, 0, CWindowBase::kCentreH | CWindowBase::kCentreV | CWindowBase::kResizable,
                                gCRPoint(1024, 768), gCRPoint(0, 0), "Pigmora", 1))
        {
            // Detached, it is still ours.
            if (!m_pMainWnd || m_pMainWnd->GetBackdrop() != backdrop)
                delete backdrop;
            return r;
        }
        m_pMainWnd->SetWindowTitle(gCString(u"Pigmora"));
        if (auto* window = dynamic_cast<CQtWindow*>(m_pMainWnd))
            window->AcceptFileDrops(1);
        StartHeartbeat();
        if (LaunchPaths().GetSize() > 0)
            OSFilesDropped(LaunchPaths());
        return 0;
    }
};
} // namespace

int main(int argc, char** argv)
{
    // The Qt application comes first: nothing touches Qt before it exists.
    CQtStartup startup(argc, argv);
    // Windows made without a root of their own get a blank one.
    CBackdropFace::m_pDefaultMaker = &CBlankBackdrop::New;
    int result = 0;
    {
        CPigmoraApp app;
        result = startup.Exec();
    }
    return result;
}
