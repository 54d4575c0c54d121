// A pair of side flags, front and back: which sides of the current sheet still await their
// page processing. Both clear when built.
#pragma once

class FrontBackFlags {
public:
    FrontBackFlags() = default;

    void Clear() { m_bFront = m_bBack = false; }
    void SetBoth() { m_bFront = m_bBack = true; }
    void SetFront() { m_bFront = true; }
    void SetBack() { m_bBack = true; }
    void SetFrontOnly() {
        m_bFront = true;
        m_bBack = false;
    }
    void SetBackOnly() {
        m_bFront = false;
        m_bBack = true;
    }
    void ClearFront() { m_bFront = false; }
    void ClearBack() { m_bBack = false; }

    bool IsFront() const { return m_bFront; }
    bool IsBack() const { return m_bBack; }
    bool IsAny() const { return m_bFront || m_bBack; }
    bool IsBoth() const { return m_bFront && m_bBack; }
    bool IsNone() const { return !m_bFront && !m_bBack; }

private:
    bool m_bFront = false;
    bool m_bBack = false;
};
