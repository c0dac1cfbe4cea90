#pragma once
#include <functional>

#include "platform/CDisplayDevice.h"

// The display device on Qt: surfaces stay in memory as in the headless device. Each present
// is first handed to the pacing, then with the pacing's answer to the window; changes of the
// presentation mode go to the window too. All of it through callbacks, so the device knows
// neither the shell nor the window.
class CQtDisplayDevice : public CDisplayDevice {
public:
    // A frame was presented; true when it is to be painted (an unpaced game presents far
    // more often than a screen can show).
    using PaceHandler = std::function<bool()>;
    using PresentedHandler = std::function<void(const CSurface& primary, bool shown)>;
    using ModeHandler = std::function<void(bool fullScreen)>;

    explicit CQtDisplayDevice(PaceHandler pace) : m_pace(std::move(pace)) {}

    void SetPresentedHandler(PresentedHandler handler) { m_onPresented = std::move(handler); }
    void SetModeHandler(ModeHandler handler) { m_onMode = std::move(handler); }

protected:
    void OnPresented(const CSurface& primary) override;
    void OnCooperativeLevel(bool fullScreen) override;

private:
    PaceHandler m_pace;
    PresentedHandler m_onPresented;
    ModeHandler m_onMode;
};
