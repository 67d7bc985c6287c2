/*
 * Turns the overridden key, mouse and wheel calls into short lines of text, kept in the order they
 * arrive. The widget reference is left untouched, and each handler returns 0 whatever it was
 * given.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "CBackdropStub.h"

// A root widget that writes down every event that reaches it.
class CRecordingBackdrop : public CBackdropStub
{
public:
    long PassKeyDown(CWidget*&, uint32_t key) override { return Note("key " + std::to_string(key)); }
    long PassMouseMove(CWidget*&, gCPoint& p) override { return Note("move " + Where(p)); }
    long PassButtonDownL(CWidget*&, gCPoint& p) override
    {
        // Noted before the callback runs, so that events delivered from a loop inside it are
        // logged after the press that started it.
        Note("L down " + Where(p));
        if (m_fnPressed)
            m_fnPressed();
        return 0;
    }
    long PassButtonUpL(CWidget*&, gCPoint& p) override { return Note("L up " + Where(p)); }
    long PassButtonDownR(CWidget*&, gCPoint& p) override { return Note("R down " + Where(p)); }
    long PassButtonUpR(CWidget*&, gCPoint& p) override { return Note("R up " + Where(p)); }
    long PassButtonDownM(CWidget*&, gCPoint& p) override { return Note("M down " + Where(p)); }
    long PassButtonUpM(CWidget*&, gCPoint& p) override { return Note("M up " + Where(p)); }
    long PassMouseWheel(CWidget*&, gCPoint delta, gCPoint& p) override
    {
        // The scroll amount comes first, then the pointer: a delta of 0,120 at 5,7 reads "wheel
        // 0,120 at 5,7".
        return Note("wheel " + Where(delta) + " at " + Where(p));
    }

    long Note(const std::string& what)
    {
        m_aLog.push_back(what);
        return 0;
    }
    static std::string Where(const gCPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    std::vector<std::string> m_aLog;
    // Run by a left press once noted: a press handler's own loop.
    std::function<void()> m_fnPressed;
};
