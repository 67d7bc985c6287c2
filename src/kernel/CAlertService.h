#pragma once

class gCString;

// The platform's modal alerts. Current() never answers null: until a platform
// service is installed it is a built-in headless one that shows nothing and
// answers with the default button. The installed service must outlive its
// use; Install(nullptr) goes back to the built-in one. Main thread only.
class CAlertService
{
public:
    virtual ~CAlertService();

    // An alert with the title, the message shown as it stands (no format or
    // markup expansion) and one default button; returns when it is dismissed.
    // The answer means nothing to callers.
    virtual long MessageBox(const gCString& message, const gCString& title) = 0;
    // An alert with the buttons "Yes" (default) and "No": 1 for "Yes", else 0.
    virtual long YesNoBox(const gCString& message, const gCString& title) = 0;
    // Whether to keep unsaved changes before going on: an alert with the
    // button `saveLabel` (default) and the system's own "Don't Save" and
    // "Cancel" buttons: kSave, kDontSave or kCancel (also for an alert
    // closed without an answer, or one that cannot be shown).
    enum : long
    {
        kDontSave = 0,
        kSave = 1,
        kCancel = 2
    };
    virtual long SaveChangesBox(const gCString& message, const gCString& title, const gCString& saveLabel) = 0;

    static CAlertService* Current();
    // Answers the service that was installed before.
    static CAlertService* Install(CAlertService* service);
};
