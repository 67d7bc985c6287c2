/*
 * Owns the roster items and reports changes to them through optional procedures. Items are found
 * by a linear search for an exactly equal address, and UpdateRosterItem adds one only when that
 * search fails, which keeps addresses unique. Pointers handed out stay valid until the item is
 * removed or the manager is destroyed.
 */
#include "CJabberRosterManager.h"

CJabberRosterManager::~CJabberRosterManager()
{
    for (long k = 0; k < m_aItems.GetSize(); ++k)
        delete m_aItems[k];
    m_aItems.RemoveAll();
}

long CJabberRosterManager::UpdateRosterItem(const gCString& name, const gCString& jid, ESubscription subscription)
{
    CJabberRosterItem* item = GetRosterItemByJID(jid);
    // At most one of these becomes true: a new address sets added, the same address going from
    // none to both sets changed, and an identical repeat sets neither.
    bool added = false;
    bool changed = false;
    if (!item)
    {
        item = new CJabberRosterItem;
        if (!item)
            return 24;
        if (long r = m_aItems.Add(item))
        {
            delete item;
            return r;
        }
        added = true;
    }
    else
        changed = !(item->m_csName == name) || item->m_eSubscription != subscription;
    // The comparison has to precede these assignments, which overwrite the old values; the
    // procedures follow them and so see the new ones.
    item->m_csName = name;
    item->m_csJID = jid;
    item->m_eSubscription = subscription;
    if (added && m_pItemAddedProc)
        m_pItemAddedProc(item, m_pItemAddedUserData);
    if (changed && m_pItemChangedProc)
        m_pItemChangedProc(item, m_pItemChangedUserData);
    return 0;
}

CJabberRosterItem* CJabberRosterManager::GetRosterItemByJID(const gCString& jid)
{
    for (long k = 0; k < m_aItems.GetSize(); ++k)
        if (m_aItems[k]->m_csJID == jid)
            return m_aItems[k];
    return nullptr;
}

CJabberRosterItem* CJabberRosterManager::GetRosterItemByName(const gCString& name)
{
    for (long k = 0; k < m_aItems.GetSize(); ++k)
        if (m_aItems[k]->m_csName == name)
            return m_aItems[k];
    return nullptr;
}

long CJabberRosterManager::RemoveRosterItem(const gCString& jid)
{
    for (long k = 0; k < m_aItems.GetSize(); ++k)
        if (m_aItems[k]->m_csJID == jid)
        {
            // The item is freed before its slot goes, as RemoveAt takes away the only pointer kept
            // here.
            delete m_aItems[k];
            m_aItems.RemoveAt(k, 1);
            return 0;
        }
    return 1;
}

long CJabberRosterManager::SetItemPresence(const gCString& jid, EPresence presence, const gCString& status)
{
    CJabberRosterItem* item = GetRosterItemByJID(jid);
    if (!item)
        return 0;
    item->m_ePresence = presence;
    item->m_csStatus = status;
    if (m_pPresenceChangedProc)
        m_pPresenceChangedProc(item, m_pPresenceChangedUserData);
    return 0;
}

ESubscription CJabberRosterManager::GetSubscriptionByName(const gCString& text)
{
    if (text == u"none")
        return eSubscriptionNone;
    if (text == u"both")
        return eSubscriptionBoth;
    if (text == u"from")
        return eSubscriptionFrom;
    if (text == u"to")
        return eSubscriptionTo;
    return eSubscriptionUnknown;
}
