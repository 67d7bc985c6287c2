#pragma once

// Shows the operating system's cursor for the life of the guard (for its
// alerts and dialogs) and hides it again afterwards if it had been hidden.
// Without an application object it does nothing.
class CShowSystemCursor
{
public:
    CShowSystemCursor();
    ~CShowSystemCursor();
    CShowSystemCursor(const CShowSystemCursor&) = delete;
    CShowSystemCursor& operator=(const CShowSystemCursor&) = delete;

private:
    long m_fWasVisible = 1;
};
