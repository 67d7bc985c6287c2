#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "CDialogService.h"

class QFileDialog;
class QFontDialog;

// The open and save dialogs of the running program: Qt's own file dialog
// (not the desktop's, so that it behaves the same everywhere), modal on the
// interface thread. Each type of a request is one name filter, shown with the
// request's title; a MIME type allows the file name patterns the MIME
// database gives it. The open dialog starts on all the types together
// ("All Supported Files"), and "All Files" follows the types when other types
// are acceptable. A save dialog settles the typed name and its type as
// CDialogService::ChooseSaveName does (a name with the extension of a listed
// type keeps it and answers that type; another gets the chosen type's
// extension) before it asks about replacing an existing file. The
// choose-folder dialog shows folders only and answers the chosen one. Without
// a Qt application every dialog is cancelled.
//
// The font panel is a modeless QFontDialog, made when first shown and kept
// for the service's life; without a Qt widget application it cannot be
// shown (24).
class CQtDialogService : public CDialogService
{
public:
    CQtDialogService();
    ~CQtDialogService() override;

    long RunFileDialog(const SFileRequest& request, SFileAnswer& answer) override;
    long ShowFontPanel() override;
    long HideFontPanel() override;
    long IsFontPanelVisible() override;
    // The panel once made; null before.
    QFontDialog* FontPanel() const { return m_pFontPanel.get(); }

    // The file name patterns of a type ("*.png"); "*" for a type that allows
    // every file or names none.
    static std::vector<gCString> Patterns(const SFileType& type);
    // The extensions a typed name is checked against: the MIME database's
    // suffixes for a MIME type it knows (the preferred one first), else
    // CDialogService::TypeExtensions.
    static std::vector<gCString> Extensions(const SFileType& type);

    // Runs with the dialog set up and about to be shown; tests answer it from
    // here (by a queued call that accepts or rejects it).
    void SetWhileOpen(std::function<void(QFileDialog&)> hook) { m_WhileOpen = std::move(hook); }

private:
    std::function<void(QFileDialog&)> m_WhileOpen;
    std::unique_ptr<QFontDialog> m_pFontPanel;
};
