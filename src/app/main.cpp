#include "AidsLibrary.h"
#include "AppPanesLibrary.h"
#include "CBackdrop.h"
#include "CQtStartup.h"
#include "CVTLApp.h"
#include "CollectionsLibrary.h"
#include "ColourLibrary.h"
#include "CommandsLibrary.h"
#include "FiltersLibrary.h"
#include "GuidesLibrary.h"
#include "NetworkLibrary.h"
#include "PanesLibrary.h"
#include "PlaybackLibrary.h"
#include "PresetsLibrary.h"
#include "RecordingLibrary.h"
#include "ScriptLibrary.h"
#include "StickersLibrary.h"
#include "WorkbenchLibrary.h"

int main(int argc, char** argv)
{
    // The Qt application comes first: nothing touches Qt before it exists.
    CQtStartup startup(argc, argv);
    // Windows made without a root of their own get one without widgets.
    CBackdropFace::m_pDefaultMaker = [] { return static_cast<CBackdropFace*>(new CBackdrop); };
    // What each library makes, in library order.
    RegisterScriptLibrary();
    RegisterPanesLibrary();
    RegisterCollectionsLibrary();
    RegisterCommandsLibrary();
    RegisterColourLibrary();
    RegisterAidsLibrary();
    RegisterGuidesLibrary();
    RegisterStickersLibrary();
    RegisterPresetsLibrary();
    RegisterAppPanesLibrary();
    RegisterWorkbenchLibrary();
    RegisterRecordingLibrary();
    RegisterPlaybackLibrary();
    RegisterFiltersLibrary();
    RegisterNetworkLibrary();
    int result = 0;
    {
        CVTLApp app;
        result = startup.Exec();
    }
    return result;
}
