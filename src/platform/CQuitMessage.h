#pragma once

// The quit message of a shell's event queue: once posted it stays, with the code of the
// first post, until the loop takes it.
class CQuitMessage {
public:
    void Post(int code)
    {
        if (!m_bPosted) {
            m_bPosted = true;
            m_nCode = code;
        }
    }
    bool IsPosted() const { return m_bPosted; }
    int Code() const { return m_nCode; }
    // True, with the code, once the message has been posted.
    bool Take(int& code) const
    {
        if (m_bPosted) {
            code = m_nCode;
        }
        return m_bPosted;
    }

private:
    bool m_bPosted = false;
    int m_nCode = 0;
};
