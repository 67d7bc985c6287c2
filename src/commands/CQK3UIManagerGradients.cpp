// Choosing a gradient file for a gradient requester.
#include "CGradientManagerFace.h"
#include "CQK3FileLocationManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierFilesSupport.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK4PSGradientImportSetup.h"
#include "gCFRef.h"

// Lets the user pick a gradient file and routes it by suffix, ignoring case: the application's own
// kind goes straight to the delivery hook with the target, any other to the import panel with the
// single-pick flag.
long CQK3UIManager::GetGradientFromDiskFile(gCCmdTarget* target, long singlePick)
{
    if (!target)
        return 0;
    CQK3FileLocationManager* locations = FileLocationManager();
    if (!locations)
        return 6;
    gCFRef chosen;
    const long asked = locations->GetFileReferenceForID(CQK3FileLocationManager::kGradients, 1,
                                                        &chosen, gCString(), 0);
    // Cancelling counts as success, so it is sorted out before the next test hands other non-zero
    // codes to the caller.
    if (asked == filecommands::kCancelled)
        return 0;
    if (asked)
        return asked;
    gCString suffix = chosen.Suffix();
    // "abc" and ".abc" both become ".abc", and an empty suffix becomes ".", giving the comparison
    // one form.
    if (suffix.IsEmpty() || suffix[0] != u'.')
        suffix = gCString(u".") + suffix;
    const gCString own = ApplicationText(kGradientSuffixText);
    if (gCString::CompareStringsNoCase(suffix, own) != 0)
    {
        // Setup and chosen file are locals, so the address passed on is good only until this
        // method returns.
        CQK4PSGradientImportSetup setup(&chosen, singlePick);
        (void)ShowPanel(kPSGradientImportPanel,
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(&setup)), target, 0, 0,
                        nullptr); // a pane that cannot show is told to the painter
        return 0;
    }
    if (CGradientManagerFace::m_pfnDeliverGradientFile)
        (void)CGradientManagerFace::m_pfnDeliverGradientFile(
            chosen, target, this); // failures are told, not answered
    return 0;
}
