#pragma once
#include <array>
#include <cstddef>

#include "platform/CDisplayDevice.h"

// A display device whose steps fail on demand, counting what was asked of it.
class CFaultDisplayDevice : public CDisplayDevice {
public:
    static constexpr size_t STEP_COUNT = static_cast<size_t>(DisplayStep::Present) + 1;

    // Makes step fail with status: only its next call when once is set, else every call.
    void FailStep(DisplayStep step, DisplayStatus status = DISPLAY_ERR_GENERIC, bool once = false);
    void ClearFaults();

    // How often step was asked for, failed or not.
    int CallCount(DisplayStep step) const { return m_calls[Index(step)]; }
    int PresentCount() const { return m_nPresents; }
    int RestoreCount() const { return m_nRestores; }
    int CooperativeLevelCount() const { return m_nCooperativeLevels; }

protected:
    DisplayStatus Check(DisplayStep step) override;
    void OnPresented(const CSurface& primary) override;
    void OnRestored(const CSurface& surface) override;
    void OnCooperativeLevel(bool fullScreen) override;

private:
    struct Fault {
        DisplayStatus status = DISPLAY_OK;
        bool once = false;
    };
    static size_t Index(DisplayStep step) { return static_cast<size_t>(step); }

    std::array<Fault, STEP_COUNT> m_faults{};
    std::array<int, STEP_COUNT> m_calls{};
    int m_nPresents = 0;
    int m_nRestores = 0;
    int m_nCooperativeLevels = 0;
};
