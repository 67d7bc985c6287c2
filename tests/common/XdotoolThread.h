#pragma once

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

// An xdotool command line run on a thread of its own, so that the test's
// thread can stay inside a press loop meanwhile; joined when it goes.
class CXdotool
{
public:
    explicit CXdotool(const std::string& arguments)
        : m_Thread(
              [this, command = "xdotool " + arguments]
              {
                  m_nResult = std::system(command.c_str());
                  m_fDone = true;
              })
    {
    }
    ~CXdotool() { m_Thread.join(); }
    CXdotool(const CXdotool&) = delete;
    CXdotool& operator=(const CXdotool&) = delete;
    bool Done() const { return m_fDone; }
    int Result() const { return m_nResult; }

private:
    std::atomic<bool> m_fDone{false};
    std::atomic<int> m_nResult{-1};
    std::thread m_Thread;
};
