#pragma once
#include <deque>
#include <functional>
#include <vector>

#include "CDialogService.h"

// Dialogs without a screen: each request is recorded and answered from a
// script of answers, in order; with the script empty a dialog is cancelled.
// A hook may run while a dialog is "open", after it has been recorded.
//
// A scripted answer stands for what the user did: the files picked, the
// name typed or the folder chosen, and the popup item chosen (kKeepType: the
// one the dialog started on). A save dialog then treats the typed name as the platform's
// does (CDialogService::ChooseSaveName with the items' extensions).
class CHeadlessDialogService : public CDialogService
{
public:
    enum
    {
        kKeepType = -2
    };

    long RunFileDialog(const SFileRequest& request, SFileAnswer& answer) override;
    // The font panel is a flag; showing and hiding are counted, and fail
    // with 24 while a test says so.
    long ShowFontPanel() override;
    long HideFontPanel() override;
    long IsFontPanelVisible() override { return m_fFontPanelVisible; }
    long FontPanelShows() const { return m_nFontPanelShows; }
    long FontPanelHides() const { return m_nFontPanelHides; }
    void SetFontPanelFails(bool fails) { m_fFontPanelFails = fails; }

    const std::vector<SFileRequest>& Shown() const { return m_aShown; }
    void Clear() { m_aShown.clear(); }
    // The user confirms with these files (or this typed name) and popup item.
    void QueueFiles(std::vector<gCString> paths, long type = kKeepType);
    void QueueCancel();
    // Runs while a dialog is open.
    void SetWhileOpen(std::function<void(const SFileRequest&)> hook) { m_WhileOpen = std::move(hook); }

private:
    std::vector<SFileRequest> m_aShown;
    std::deque<SFileAnswer> m_aScript;
    std::function<void(const SFileRequest&)> m_WhileOpen;
    long m_fFontPanelVisible = 0;
    long m_nFontPanelShows = 0;
    long m_nFontPanelHides = 0;
    bool m_fFontPanelFails = false;
};
