#pragma once
#include <string_view>

// The application's message box: modal, an OK button, the warning icon, caption "velocanth".
class IMessageService {
public:
    virtual void ShowMessage(std::string_view text) = 0;

protected:
    ~IMessageService() = default;
};
