#pragma once

#include "CAlertService.h"

// The alerts of the running program: Qt message boxes, modal on the interface
// thread. Texts are shown as plain text, exactly as given. Without a Qt
// application there is nothing to show them on, and they go to the standard
// error stream instead.
class CQtAlertService : public CAlertService
{
public:
    long MessageBox(const gCString& message, const gCString& title) override;
    long YesNoBox(const gCString& message, const gCString& title) override;
    long SaveChangesBox(const gCString& message, const gCString& title, const gCString& saveLabel) override;
};
