#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCString.h"

enum EPresence : int32_t
{
    ePresenceAvailable = 0,
    ePresenceAway = 1,
    ePresenceChat = 2,
    ePresenceExtendedAway = 3,
    ePresenceDoNotDisturb = 4,
    ePresenceOffline = 5,
};

enum ESubscription : int32_t
{
    // A text that names no subscription, or none given.
    eSubscriptionUnknown = -1,
    eSubscriptionNone = 0,
    eSubscriptionBoth = 1,
    eSubscriptionFrom = 2,
    eSubscriptionTo = 3,
};

// One contact of the roster, keyed by its bare address.
class CJabberRosterItem : public gCBaseObject
{
public:
    virtual ~CJabberRosterItem() = default;
    gCString m_csName;
    gCString m_csJID;
    ESubscription m_eSubscription = eSubscriptionUnknown;
    EPresence m_ePresence = ePresenceOffline;
    gCString m_csStatus;
};
