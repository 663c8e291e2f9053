/*
 * Shows a message box by the first route that works: a test responder when one is set, stderr when
 * no display is visible, and otherwise an SDL message box, falling back to stderr if SDL cannot
 * show it. The style picks the SDL icon and whether one OK button or a Yes/No pair is offered. The
 * SDL button id comes back and is folded into the answer enum. On stderr a question always gets
 * Yes.
 */
#include "platform/message_box.h"

#include "platform/platform.h"

#include <SDL.h>

#include <cstdio>

namespace {

// Empty until setMessageBoxResponder installs one; an empty std::function tests false, so the
// screen path is taken.
MessageBoxResponder responder;

Uint32 sdlFlags(MessageBoxStyle style) {
    switch (style) {
    case MessageBoxStyle::OkInformation:
        return SDL_MESSAGEBOX_INFORMATION;
    case MessageBoxStyle::OkExclamation:
    case MessageBoxStyle::YesNoExclamation:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxStyle::OkStop:
        return SDL_MESSAGEBOX_ERROR;
    }
    // Reached only for a style value outside the enumerators, which then gets the information
    // icon.
    return SDL_MESSAGEBOX_INFORMATION;
}

MessageBoxAnswer printOnStderr(const char* caption, const char* text, MessageBoxStyle style) {
    std::fprintf(stderr, "[%s]\n%s\n", caption, text);
    if (style == MessageBoxStyle::YesNoExclamation) {
        std::fprintf(stderr, "(no display to ask on: answered Yes)\n");
        return MessageBoxAnswer::Yes;
    }
    return MessageBoxAnswer::Ok;
}

// -1 when the box could not be shown.
int showSdlBox(const char* caption, const char* text, MessageBoxStyle style) {
    const int kYes = 1;
    const int kNo = 0;
    SDL_MessageBoxButtonData okButton[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kYes,
         "OK"}};
    SDL_MessageBoxButtonData yesNoButtons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kYes, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "No"}};
    bool question = style == MessageBoxStyle::YesNoExclamation;
    SDL_MessageBoxData data{};
    data.flags = sdlFlags(style);
    data.title = caption;
    data.message = text;
    data.numbuttons = question ? 2 : 1;
    data.buttons = question ? yesNoButtons : okButton;
    // Any id other than kYes, including this -1 if SDL leaves it unchanged, maps to kNo, so a
    // question dismissed without a button counts as No.
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        return -1;
    }
    return pressed == kYes ? kYes : kNo;
}

} // namespace

MessageBoxAnswer showMessageBox(const char* caption, const char* text, MessageBoxStyle style) {
    if (responder) {
        return responder(caption, text, style);
    }
    if (!platformHasDisplay()) {
        return printOnStderr(caption, text, style);
    }
    int pressed = showSdlBox(caption, text, style);
    if (pressed < 0) {
        return printOnStderr(caption, text, style);
    }
    // An OK box has only the kYes button, so its result carries no choice.
    if (style != MessageBoxStyle::YesNoExclamation) {
        return MessageBoxAnswer::Ok;
    }
    return pressed == 1 ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

void setMessageBoxResponder(MessageBoxResponder newResponder) {
    responder = std::move(newResponder);
}
