#pragma once

// Hides both cursors for the life of the guard; afterwards shows the system
// cursor if it had been visible, else the framework cursor if that had been.
// Without an application object it does nothing.
class CHideCursor
{
public:
    CHideCursor();
    ~CHideCursor();
    CHideCursor(const CHideCursor&) = delete;
    CHideCursor& operator=(const CHideCursor&) = delete;

private:
    long m_fSystemWasVisible = 0;
    long m_fFenwixWasVisible = 0;
};
