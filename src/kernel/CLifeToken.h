#pragma once
#include <memory>

// Tells a nested loop whether the object it works on still exists. Press,
// drag and repeat loops run the application's heartbeat, and a command run
// from a heartbeat may close and delete the very pane or window the loop is
// moving; the loop takes a check before it starts and asks it after every
// heartbeat, before it touches the object again.
//
// The object holds the token as a member: the token dies with it. A copy of
// an object is another object, so a copied token is a fresh one.
//
// Interface thread only.
class CLifeToken
{
public:
    class CCheck
    {
    public:
        CCheck() = default;
        // True while the object that gave the check has not been destroyed.
        bool operator()() const { return !m_Alive.expired(); }

    private:
        friend class CLifeToken;
        explicit CCheck(const std::shared_ptr<const char>& alive) : m_Alive(alive) {}
        std::weak_ptr<const char> m_Alive;
    };

    CLifeToken() = default;
    CLifeToken(const CLifeToken&) : CLifeToken() {}
    CLifeToken& operator=(const CLifeToken&) { return *this; }

    CCheck Check() const { return CCheck(m_pAlive); }

private:
    std::shared_ptr<const char> m_pAlive = std::make_shared<const char>(0);
};
