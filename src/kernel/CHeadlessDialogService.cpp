/*
 * Answers file dialogs from a queue of scripted answers and keeps the font panel as a flag with
 * counters. A request is recorded first, then the hook runs, and after that the front answer is
 * taken. For a save dialog the typed name then goes through ChooseSaveName, which may change both
 * path and type.
 */
#include "CHeadlessDialogService.h"

long CHeadlessDialogService::RunFileDialog(const SFileRequest& request, SFileAnswer& answer)
{
    m_aShown.push_back(request);
    if (m_WhileOpen)
    {
        // A copy: the hook may open further dialogs, which grow the record.
        const SFileRequest shown = m_aShown.back();
        m_WhileOpen(shown);
    }
    answer = SFileAnswer();
    answer.nSelectedType = request.nSelectedType;
    // Tested after the hook, so the hook can still queue the answer to the open dialog. A dialog
    // opened by the hook takes its answer first: with A and B queued, the inner one gets A and the
    // outer one B.
    if (m_aScript.empty())
        return answer.nResult = 2;
    SFileAnswer scripted = m_aScript.front();
    m_aScript.pop_front();
    const long count = long(request.aTypes.size());
    long type = scripted.nSelectedType;
    if (type == kKeepType)
        type = request.eKind == kSaveFile ? SaveStartType(request) : request.nSelectedType;
    answer.nSelectedType = type;
    // A cancelled dialog still reports the popup item, but no paths.
    if (scripted.nResult != 0)
        return answer.nResult = 2;
    answer.nResult = 0;
    answer.aPaths = scripted.aPaths;
    if (request.eKind == kSaveFile && !answer.aPaths.empty() && count > 0)
    {
        // One extension list per popup item, in the request's order, so that `type` indexes both
        // alike.
        std::vector<std::vector<gCString>> extensions;
        for (const SFileType& listed : request.aTypes)
            extensions.push_back(TypeExtensions(listed));
        const SSaveChoice choice =
            ChooseSaveName(answer.aPaths.front(), extensions, type, request.fAllowOtherTypes);
        answer.aPaths.front() = choice.csPath;
        answer.nSelectedType = choice.nType;
    }
    return 0;
}

void CHeadlessDialogService::QueueFiles(std::vector<gCString> paths, long type)
{
    SFileAnswer answer;
    answer.nResult = 0;
    answer.aPaths = std::move(paths);
    answer.nSelectedType = type;
    m_aScript.push_back(std::move(answer));
}

void CHeadlessDialogService::QueueCancel()
{
    SFileAnswer answer;
    answer.nResult = 2;
    answer.nSelectedType = kKeepType;
    m_aScript.push_back(std::move(answer));
}

long CHeadlessDialogService::ShowFontPanel()
{
    // A failing call leaves the flag and the counts unchanged.
    if (m_fFontPanelFails)
        return 24;
    ++m_nFontPanelShows;
    m_fFontPanelVisible = 1;
    return 0;
}

long CHeadlessDialogService::HideFontPanel()
{
    if (m_fFontPanelFails)
        return 24;
    ++m_nFontPanelHides;
    m_fFontPanelVisible = 0;
    return 0;
}
