#pragma once
#include "CJabberRosterItem.h"
#include "gCArray.h"

using TJabberRosterItemProc = long (*)(CJabberRosterItem* item, void* userData);

// The client's contact list, in the order contacts were first seen. The
// procedures are set by the client's owner; null means no notice.
class CJabberRosterManager : public gCBaseObject
{
public:
    CJabberRosterManager() = default;
    virtual ~CJabberRosterManager();
    CJabberRosterManager(const CJabberRosterManager&) = delete;
    CJabberRosterManager& operator=(const CJabberRosterManager&) = delete;

    // Makes or updates the item with that address: a new one calls the added
    // procedure, a changed name or subscription the changed one, no change
    // nothing. 0, 24 when an item cannot be made, or the array's error.
    [[nodiscard]] long UpdateRosterItem(const gCString& name, const gCString& jid, ESubscription subscription);
    CJabberRosterItem* GetRosterItemByJID(const gCString& jid);
    CJabberRosterItem* GetRosterItemByName(const gCString& name);
    // 1 when no item has the address; no procedure is called.
    [[nodiscard]] long RemoveRosterItem(const gCString& jid);
    // Sets a known item's presence and status and calls the presence
    // procedure; 0 whether or not the item is known.
    long SetItemPresence(const gCString& jid, EPresence presence, const gCString& status);
    // "none", "both", "from", "to" exactly; anything else is unknown.
    static ESubscription GetSubscriptionByName(const gCString& text);

    gCArray<CJabberRosterItem*> m_aItems;
    TJabberRosterItemProc m_pItemAddedProc = nullptr;
    void* m_pItemAddedUserData = nullptr;
    TJabberRosterItemProc m_pItemChangedProc = nullptr;
    void* m_pItemChangedUserData = nullptr;
    TJabberRosterItemProc m_pPresenceChangedProc = nullptr;
    void* m_pPresenceChangedUserData = nullptr;
};
