#include "CApp.h"
#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CQtWindow.h"
#include "CQtStartup.h"
#include "CWidgetConstructor.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace
{
// The program's start until the application core exists: the string table
// made as the application's is (the immutable strings, then the system's
// with replacement), the widget kinds, the main window over a backdrop
// without widgets, which shows its background, the heartbeat.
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
        if (long r = CWidgetConstructor::RegisterWidgetKinds())
            return r;
        // The window's own interface comes with the application core; until
        // then the backdrop has no widgets and shows its background.
        auto* backdrop = new CBackdrop;
        if (!backdrop)
            return 5;
        if (long r = MakeWindow(backdrop, 0, CWindowBase::kCentreH | CWindowBase::kCentreV | CWindowBase::kResizable,
                                gCRPoint(1024, 768), gCRPoint(0, 0), "Pigmora", 1))
        {
            // Detached, it is still ours.
            if (!m_pMainWnd || m_pMainWnd->GetBackdrop() != backdrop)
                delete backdrop;
            return r;
        }
        m_pMainWnd->SetWindowTitle(gCString(u"Pigmora"));
        // What was invalidated while the window was made is drawn now.
        (void)backdrop->PassRedraw();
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
    // Windows made without a root of their own get one without widgets.
    CBackdropFace::m_pDefaultMaker = [] { return static_cast<CBackdropFace*>(new CBackdrop); };
    int result = 0;
    {
        CPigmoraApp app;
        result = startup.Exec();
    }
    return result;
}
