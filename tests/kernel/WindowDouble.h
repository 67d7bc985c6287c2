/*
 * Stands in for a window's root widget in tests: input that arrives is turned into short lines of
 * text in a log the caller owns. Note is the shared path, appending to the log when there is one
 * and returning the preset m_nAnswer. The log and the deletion counter are borrowed pointers and
 * must outlive the widget.
 */
#pragma once
#include <string>
#include <vector>

#include "CBackdropStub.h"
#include "CWindowDouble.h"
#include "CWindowBase.h"

// A root widget that records what reaches it and answers as told.
class CBackdropDouble : public CBackdropStub
{
public:
    explicit CBackdropDouble(std::vector<std::string>* log = nullptr, int* deletions = nullptr)
        : m_pLog(log), m_pDeletions(deletions)
    {
    }
    ~CBackdropDouble() override
    {
        if (m_pDeletions)
            ++*m_pDeletions;
    }

    long PassKeyDown(CWidget*&, uint32_t key) override { return Note("key down " + std::to_string(key)); }
    long PassButtonDownL(CWidget*&, gCPoint& p) override { return Note("L down " + Where(p)); }
    long PassButtonUpL(CWidget*&, gCPoint& p) override { return Note("L up " + Where(p)); }
    long PassButtonDownR(CWidget*&, gCPoint& p) override { return Note("R down " + Where(p)); }
    long PassMouseWheel(CWidget*& widget, gCPoint delta, gCPoint&) override
    {
        // The caller's widget pointer is overwritten even when no taker is set, in which case it
        // becomes null.
        widget = m_pWheelTaker;
        return Note("wheel " + std::to_string(delta.y));
    }
    long PassMessage(uint32_t id, void*, uint64_t) override
    {
        // Note's answer is dropped, so messages are answered separately from key and button
        // events.
        Note("message " + std::to_string(id));
        return m_nMessageAnswer;
    }
    long PassRolloverTest() override
    {
        m_wgRollover = m_pUnderPointer;
        return 0;
    }
    void BackdropClosing() override { Note("closing"); }
    long SetSize(long width, long height, long flag) override
    {
        Note("size " + std::to_string(width) + "x" + std::to_string(height));
        // The size is noted first, so a refused resize still shows in the log, but it never
        // reaches the base class.
        if (m_nSizeFailure)
            return m_nSizeFailure;
        return CBackdropStub::SetSize(width, height, flag);
    }

    long Note(const std::string& what)
    {
        if (m_pLog)
            m_pLog->push_back(what);
        return m_nAnswer;
    }
    static std::string Where(const gCPoint& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

    std::vector<std::string>* m_pLog;
    int* m_pDeletions;
    long m_nAnswer = 0;
    long m_nMessageAnswer = 0;
    long m_nSizeFailure = 0;
    CWidget* m_pUnderPointer = nullptr;
    CWidget* m_pWheelTaker = nullptr;
};
