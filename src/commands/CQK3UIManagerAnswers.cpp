// The answers of the prompts and dialogs the commands opened: each comes
// back with the purpose the asker stored in it, which decides what runs.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

#include "BackbonePayload.h"
#include "CAppBase.h"
#include "CBackdrop.h"
#include "CProjectInfo.h"
#include "CQK3CommandRecords.h"
#include "CQK3FileLocationManager.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerTierSupport.h"
#include "CQK3YesNoDialog.h"
#include "CQK3YesNoDialogSetup.h"
#include "CQK4PointInputFace.h"
#include "CScriptManagerFace.h"
#include "CStringPrompt.h"
#include "CVTLApp.h"
#include "CollectionPaths.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SDocResize.h"
#include "gCFolderRef.h"

using BackbonePayload::AsValue;
using tiercommands::ApplicationText;

// Named, so that nothing here meets another file's in a unity build.
namespace answers
{
// The purposes of the string prompts.
constexpr uint32_t kSetSymmetryAnglePrompt = 0xB2DFA151;
constexpr uint32_t kSetSymmetryAxesPrompt = 0xB2DFA152;
// The purposes of the point inputs.
constexpr uint32_t kSetSymmetryCentre = 0xB2DFA153;
constexpr uint32_t kResizePainting = 0xB2DFA0A5;
// The tier-2 commands the answers run and record.
constexpr long kShowYesNoDialog = 0xB2DFA194;
// A new painting size is held to this range on each side.
constexpr int32_t kMinPaintingSide = 50;
constexpr int32_t kMaxPaintingSide = 32000;

// The category-naming prompts and the file kind of each one's collection.
struct SCategoryKind
{
    uint32_t m_nPurpose;
    long m_nKind;
};
constexpr SCategoryKind kCategoryKinds[] = {
    {0xB2DFA095, CQK3FileLocationManager::kCanvasPresets},
    {0xB2DFA096, CQK3FileLocationManager::kPaperGrains},
    {0xB2DFA0CD, CQK3FileLocationManager::kCustomPickers},
    {0xB2DFA0DF, CQK3FileLocationManager::kSwatches},
    {0xB2DFA106, CQK3FileLocationManager::kStencils},
    {0xB2DFA108, CQK3FileLocationManager::kStickerSheets},
    {0xB2DFA10C, CQK3FileLocationManager::kToolPresets},
    {0xB2DFA161, CQK3FileLocationManager::kPatterns},
    {0xB2DFA163, CQK3FileLocationManager::kGradients},
};

// A question's text from the application's texts, which mark its line breaks
// with '@'.
gCString QuestionText(uint32_t text)
{
    gCString message = ApplicationText(text);
    (void)message.Replace(u'@', u'\n');
    return message;
}

// Blanks, tabs and line ends, which never count around a typed text.
const gCString& Blanks()
{
    static const gCString blanks(u" \t\r\n");
    return blanks;
}

// A category name that stays one folder inside the user's folder: the
// folder reference also reads ':' and '\' as separators.
bool IsCategoryName(const gCString& name)
{
    if (!CollectionPaths::IsSafeName(name) || name.FindOneOf(gCString(u":\\")) >= 0)
        return false;
    for (long k = 0; k < name.GetLength(); ++k)
        if (name[k] == 0)
            return false;
    return true;
}
} // namespace answers

// --- Reading numbers ---

bool CQK3UIManager::ReadWholeNumber(const gCString& text, long& value)
{
    const gCString trimmed = text.GetTrim(answers::Blanks());
    std::string ascii;
    for (long k = 0; k < trimmed.GetLength(); ++k)
    {
        const char16_t c = trimmed[k];
        if (c >= 0x80)
            return false;
        ascii += char(c);
    }
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    // from_chars takes a minus but no plus.
    if (first != last && *first == '+' && (last - first == 1 || first[1] != '-'))
        ++first;
    long long number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || first == last)
        return false;
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    value = long(number);
    return true;
}

// --- The string prompt ---

long CQK3UIManager::CategoryKindForPurpose(uint32_t purpose)
{
    for (const answers::SCategoryKind& row : answers::kCategoryKinds)
        if (row.m_nPurpose == purpose)
            return row.m_nKind;
    return 0;
}

long CQK3UIManager::HandleStringPrompt(CStringPrompt* prompt, const gCString& text)
{
    if (!prompt)
        return 0;
    const CQK3StringPromptCustomData* purposeRecord = prompt->GetCustomData(int32_t(cidPurposeKey));
    if (!purposeRecord)
        return 0;
    const uint32_t purpose = uint32_t(purposeRecord->m_nValue);

    // The layer the prompt was opened for, else the current one.
    const auto layerOf = [&]() -> long
    {
        if (const CQK3StringPromptCustomData* record = prompt->GetCustomData(int32_t(cidLayerKey)))
            return long(record->m_nValue);
        long layer = -1;
        (void)GetBackboneData(msgSetActiveLayer, this, AsValue(&layer)); // no painting: -1 stays
        return layer;
    };

    switch (purpose)
    {
    case cidSetLayerOpacity:
    {
        long percent = 0;
        if (!ReadWholeNumber(text, percent))
            return 2; // not a number: the layer keeps its opacity
        const long layer = layerOf();
        const float opacity = std::clamp(float(percent) / 100.0f, 0.0f, 1.0f);
        SLayerPropertyRecord record;
        record.m_nLayer = int32_t(layer);
        record.SetRealValue(opacity);
        if (long r = SetBackboneData(msgLayerOpacity, this, AsValue(&record)))
        {
            ReportText(r, kLayerChangeFailedText);
            return 2;
        }
        if (CBackdrop* backdrop = Backdrop())
            (void)backdrop->PassRedraw();
        ScriptLayerProp(cidSetSpecificLayerOpacity, uint32_t(layer), opacity);
        return 2;
    }
    case cidSetLayerName:
    {
        gCString name = text;
        SLayerPropertyRecord record;
        record.m_nLayer = int32_t(layerOf());
        record.SetPointerValue(&name);
        if (long r = SetBackboneData(msgLayerName, this, AsValue(&record)))
            ReportText(r, kLayerChangeFailedText);
        return 2;
    }
    case answers::kSetSymmetryAnglePrompt:
    {
        long degrees = 0;
        if (!ReadWholeNumber(text, degrees))
            return 2;
        float turns = float(std::clamp(degrees, 0L, 360L)) / 360.0f;
        (void)ExecuteTier2Command(cidSetSymmetryAngle, AsValue(&turns), this);
        return 2;
    }
    case answers::kSetSymmetryAxesPrompt:
    {
        long axes = 0;
        if (!ReadWholeNumber(text, axes))
            return 2;
        int32_t held = int32_t(std::clamp(axes, 2L, 12L));
        (void)ExecuteTier2Command(cidSetSymmetryAxes, AsValue(&held), this);
        return 2;
    }
    default:
        break;
    }
    if (const long kind = CategoryKindForPurpose(purpose))
    {
        // What fails is told there.
        (void)AddUserResourceCategory(kind, 0, gCString(text));
        return 2;
    }
    return 0;
}

// --- The point input ---

long CQK3UIManager::HandlePointInput(CQK4PointInputFace* pane, gCPoint& point)
{
    if (!pane)
        return 0;
    const CQK4PointInputCustomData* purposeRecord = pane->GetCustomData(int32_t(cidPurposeKey));
    if (!purposeRecord)
        return 0;
    const uint32_t purpose = uint32_t(purposeRecord->m_nValue);
    if (purpose != answers::kSetSymmetryCentre && purpose != answers::kResizePainting)
        return 0;
    CProjectInfo* painting = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, AsValue(&painting)); // no backbone: no painting
    if (!painting)
        return 0;

    if (purpose == answers::kSetSymmetryCentre)
    {
        if (painting->m_nWidth <= 0 || painting->m_nHeight <= 0)
            return 0;
        gCRPoint centre(std::clamp(float(point.x) / float(painting->m_nWidth), 0.0f, 1.0f),
                        std::clamp(float(point.y) / float(painting->m_nHeight), 0.0f, 1.0f));
        (void)SetBackboneData(msgSymmetryCentre, this, AsValue(&centre)); // the backbone reports its own
        return 0;
    }

    // A pane without its measure has no resolution or units to give: the
    // painting's stay.
    float dpi = pane->DPI();
    if (dpi <= 0.0f)
        dpi = painting->m_rResolution;
    int32_t units = int32_t(pane->SizeUnits());
    if (units < 0)
        units = painting->m_nUnits;
    if (point.x == painting->m_nWidth && point.y == painting->m_nHeight)
    {
        if (dpi != painting->m_rResolution)
            (void)SetBackboneData(msgResolution, this, AsValue(&dpi)); // the backbone reports its own
        if (units != painting->m_nUnits)
            (void)SetBackboneData(msgUnits, this, AsValue(&units));
        return 0;
    }
    point.x = std::clamp(point.x, answers::kMinPaintingSide, answers::kMaxPaintingSide);
    point.y = std::clamp(point.y, answers::kMinPaintingSide, answers::kMaxPaintingSide);
    SDocResize resize;
    resize.m_nWidth = point.x;
    resize.m_nHeight = point.y;
    resize.m_rDPI = dpi;
    resize.m_nUnits = units;
    resize.m_fStretch = 1;
    resize.m_ptOffset = gCPoint(0, 0);
    resize.m_nStretchType = 1;
    (void)SetBackboneData(msgResizeDocument, this, AsValue(&resize)); // reported by the backbone
    if (CBackdrop* backdrop = Backdrop())
        (void)backdrop->InvalidateTotal(1);
    return 0;
}

// --- Yes/no questions ---

void CQK3UIManager::AskYesNo(CQK3YesNoDialogSetup& setup)
{
    // A dialog that cannot show is told by the command.
    (void)ExecuteCommand(answers::kShowYesNoDialog, AsValue(&setup), this, 1);
}

long CQK3UIManager::HandleYesNoDialog(CQK3YesNoDialog* dialog, long answer)
{
    if (!dialog)
        return 0;
    switch (dialog->m_nQuestionID)
    {
    case kNewerScriptQuestion:
        if (answer == 1)
        {
            // The user agreed: the script already loaded starts.
            if (long r = LoadScript(nullptr, 1, 1))
                ReportCommandResult(r);
        }
        else if (CScriptManagerFace* script = ScriptManager())
            (void)script->Stop();
        return 0;
    case kRasteriseQuestion:
    {
        // First button: rasterise and apply; second: apply as they are;
        // third: discard the transform.
        const int64_t choice = answer == 1 ? 1 : answer == 0 ? 2 : 0;
        (void)SetBackboneData(msgRasteriseAnswer, this, choice);
        return 2;
    }
    case kRestartQuestion:
        if (answer == 1 || answer == 0)
        {
            const long r = SetBackboneData(msgRecoverRestartPainting, this, answer);
            // Only the open has anything to tell: "No" changes no painting.
            if (r && answer == 1)
                ReportText(r, kRestartUnreadableText);
        }
        return 2;
    default:
        return 0;
    }
}

long CQK3UIManager::OfferRestartPainting()
{
    int32_t kept = 0;
    if (GetBackboneData(msgRestartPaintingExists, this, AsValue(&kept)) != 0 || !kept)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = kRestartQuestion;
    setup.m_sMessage = answers::QuestionText(kRestartText);
    setup.m_nFirstLabel = int32_t(kRestartOpenLabel);
    setup.m_nSecondLabel = int32_t(kRestartDontOpenLabel);
    AskYesNo(setup);
    return 0;
}

long CQK3UIManager::TriggerYesNoDialog(long message)
{
    if (uint32_t(message) != msgAskRasterise)
        return 0;
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = kRasteriseQuestion;
    setup.m_sMessage = answers::QuestionText(kRasteriseText);
    setup.m_nFirstLabel = int32_t(kRasteriseLabel);
    setup.m_nSecondLabel = int32_t(kYesLabel);
    setup.m_nThirdLabel = int32_t(kNoLabel);
    AskYesNo(setup);
    return 0;
}

void CQK3UIManager::TellUser(uint32_t text)
{
    CQK3YesNoDialogSetup setup;
    setup.m_sMessage = ApplicationText(text);
    setup.m_nFirstLabel = int32_t(kOKLabel);
    setup.m_fSingleButton = 1;
    AskYesNo(setup);
}

long CQK3UIManager::PromptForRecordCancellation(const gCString& commandName)
{
    CQK3YesNoDialogSetup setup;
    setup.m_nQuestionID = -1;
    setup.m_sMessage = ApplicationText(kRecordingNoticeText);
    setup.m_sTitle = commandName;
    setup.m_nFirstLabel = int32_t(kOKLabel);
    setup.m_fSingleButton = 1;
    setup.m_nThirdLabel = -1;
    AskYesNo(setup);
    return 0;
}

// --- The save prompt ---

long CQK3UIManager::HandleSavePromptResponse(uint32_t answer, long purpose)
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    // What was waiting stays undone: the quit is off (a later one writes
    // the preferences again), and the file an open, import or script
    // waited with is forgotten, so that a later open asks for its own.
    const auto stop = [&]()
    {
        if (app)
            app->m_fPreferencesWritten = 0;
        ForgetPreferencesWritten();
        m_frPaintingFile.Invalidate();
    };
    // What waited runs again: forced after "Don't Save"; after a save it
    // checks the painting's modified flag again.
    const auto resume = [&](long force) -> long
    {
        switch (purpose)
        {
        case kQuittingPurpose:
            // The answer comes from inside the prompt's own hiding: the
            // quit, which deletes every pane, waits for the next idle step.
            m_fQuitPending = 1;
            return 0;
        case kOpenPurpose:
            return DoLoadFile(nullptr, force);
        case kNewPaintingPurpose:
            return DoNewFile(force);
        case kImportPurpose:
            return DoFileImport(force, nullptr);
        case kLoadScriptPurpose:
            return LoadScript(nullptr, force, 0);
        default:
            return 0;
        }
    };
    switch (answer)
    {
    case msgSavePromptCancel:
        stop();
        return 0;
    case msgSavePromptDontSave:
        if (purpose == kQuittingPurpose)
        {
            int32_t clean = 0;
            // The painting is let go unsaved, so that the quit does not ask again.
            if (long r = SetBackboneData(msgModified, this, AsValue(&clean)))
                return r;
        }
        return resume(1);
    case msgSavePromptSave:
    {
        bool saved = false;
        if (long r = DoSaveFile(0, nullptr, 0, &saved))
        {
            stop();
            return r;
        }
        // A save the user cancelled, or one that failed (and was told),
        // leaves the painting as it was: nothing that would discard it runs.
        if (!saved)
        {
            stop();
            return 0;
        }
        return resume(0);
    }
    default:
        return 0;
    }
}

void CQK3UIManager::IdleStep()
{
    CStartupUIManager::IdleStep();
    if (!m_fQuitPending)
        return;
    m_fQuitPending = 0;
    if (CAppBase* app = CAppBase::m_pApp)
        app->DoSystemQuit();
}

// --- User categories ---

long CQK3UIManager::AddUserResourceCategory(long kind, long parameter, const gCString& name)
{
    const gCString trimmed = name.GetTrim(answers::Blanks());
    if (!answers::IsCategoryName(trimmed))
    {
        TellUser(kCategoryNameRefusedText);
        return 6;
    }
    gCFolderRef user;
    if (long r = CQK3FileLocationManager::GetUserFolderForID(kind, &user, 1))
    {
        ReportText(r, kCategoryFailedText);
        return r;
    }
    // The name was checked; the folder is still never made anywhere but
    // straight inside the user's folder.
    gCFolderRef category;
    gCFolderRef parent;
    if (user.GetChildFolder(trimmed, category) == 0)
        category.GetParentFolder(parent);
    if (!CollectionPaths::SamePlace(parent, user))
    {
        TellUser(kCategoryNameRefusedText);
        return 6;
    }
    if (CQK3FileLocationManager::IsExistingFolder(category))
    {
        // Nothing to make: the category is there already.
        TellUser(kCategoryExistsText);
        return 0;
    }
    if (long r = category.Create())
    {
        ReportText(r, kCategoryFailedText);
        return r;
    }
    gCArray<gCPoint> kinds;
    if (kinds.Add(gCPoint(int32_t(kind), int32_t(parameter))) == 0)
        (void)RescanCollections(&kinds);
    return 0;
}
