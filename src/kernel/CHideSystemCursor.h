#pragma once

// Hides the operating system's cursor for the life of the guard and shows it
// again afterwards if it had been visible. Without an application object it
// does nothing.
class CHideSystemCursor
{
public:
    CHideSystemCursor();
    ~CHideSystemCursor();
    CHideSystemCursor(const CHideSystemCursor&) = delete;
    CHideSystemCursor& operator=(const CHideSystemCursor&) = delete;

private:
    long m_fWasVisible = 0;
};
