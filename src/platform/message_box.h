// Message boxes with the system's captions and texts. With no display to show them on, the
// caption and text go to stderr and a question takes its default answer.
#pragma once

#include <functional>

enum class MessageBoxStyle {
    OkInformation, // MB_OK | MB_ICONINFORMATION
    OkExclamation, // MB_OK | MB_ICONEXCLAMATION
    OkStop,        // MB_OK | MB_ICONSTOP
    YesNoExclamation,
};
enum class MessageBoxAnswer { Ok, Yes, No };

// Blocks until answered. A Yes/No question asked with no display is answered Yes.
MessageBoxAnswer showMessageBox(const char* caption, const char* text, MessageBoxStyle style);

// Tests take the boxes over: while set, every box goes to the responder instead of the screen.
using MessageBoxResponder =
    std::function<MessageBoxAnswer(const char* caption, const char* text, MessageBoxStyle style)>;
void setMessageBoxResponder(MessageBoxResponder responder);
