/*
 * Emulates a modal dialog box with SDL. A Dialog holds the state (layout, focus, pressed control,
 * check marks, ended flag and result), and the dialog* routines change it from keys and clicks,
 * sending Command messages to the caller's DialogProc, which ends the box through endDialog.
 * runModalDialog opens a software-rendered window, pumps events into that state machine and
 * redraws every control each turn with a built-in 5 x 7 bitmap font until the box has ended, then
 * returns the result.
 */
#include "platform/dialog.h"

#include "platform/platform.h"

#include <SDL.h>

#include <cstring>

// Records the window holding input focus; runModalDialog sets its own window on entry and 0 on
// exit.
void platformSetFocusWindow(uint32_t windowId); // platform.cpp

// ---- the state machine
// ------------------------------------------------------------------------------

namespace {

int controlIndex(const Dialog& dialog, int id) {
    // The first control with the id wins; -1 when none matches, which every caller treats as no
    // control.
    const auto& controls = dialog.layout->controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Group boxes are frames only: they never take focus, clicks or activation.
bool focusable(const DialogControl& control) {
    return control.kind != DialogControlKind::GroupBox;
}

void sendCommand(Dialog& dialog, int id) {
    // Once endDialog has run, no further commands reach the procedure, even for events still being
    // handled.
    if (!dialog.ended) {
        dialog.proc(dialog, DialogMessage::Command, id);
    }
}

bool insideControl(const DialogControl& c, int pixelX, int pixelY) {
    // Pixels become dialog units by integer division, and a control covers units x to x + width -
    // 1.
    int x = pixelX / kDialogUnitPixels;
    int y = pixelY / kDialogUnitPixels;
    return x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
}

int controlIndexAt(const Dialog& dialog, int pixelX, int pixelY) {
    const auto& controls = dialog.layout->controls;
    // Layout order settles overlaps: the first focusable control under the point wins, never a
    // group box.
    for (size_t i = 0; i < controls.size(); ++i) {
        if (focusable(controls[i]) && insideControl(controls[i], pixelX, pixelY)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int defaultButtonId(const Dialog& dialog) {
    for (const DialogControl& c : dialog.layout->controls) {
        if (c.kind == DialogControlKind::DefaultButton) {
            return c.id;
        }
    }
    // With no default button in the layout, Enter sends kIdOk.
    return kIdOk;
}

} // namespace

void dialogStart(Dialog& dialog, const DialogTemplate& layout, DialogProc proc) {
    // Resetting the whole Dialog lets a caller-owned state be reused; every check mark starts
    // cleared.
    dialog = Dialog();
    dialog.layout = &layout;
    dialog.proc = proc;
    dialog.checked.assign(layout.controls.size(), false);
    for (size_t i = 0; i < layout.controls.size(); ++i) {
        if (focusable(layout.controls[i])) {
            dialog.focus = static_cast<int>(i);
            break;
        }
    }
    // InitDialog comes after the state is set up, so the procedure can already set check marks.
    proc(dialog, DialogMessage::InitDialog, 0);
}

void checkDlgButton(Dialog& dialog, int id, bool checked) {
    int index = controlIndex(dialog, id);
    if (index >= 0) {
        // Unknown ids are ignored; a control of any kind, not only a check box, can hold a mark.
        dialog.checked[index] = checked;
    }
}

bool isDlgButtonChecked(const Dialog& dialog, int id) {
    int index = controlIndex(dialog, id);
    return index >= 0 && dialog.checked[index];
}

void endDialog(Dialog& dialog, int result) {
    // Only marks the state; runModalDialog's loop sees ended and returns result.
    dialog.ended = true;
    dialog.result = result;
}

void dialogActivateControl(Dialog& dialog, int id) {
    int index = controlIndex(dialog, id);
    if (index < 0 || dialog.ended) {
        return;
    }
    const DialogControl& control = dialog.layout->controls[index];
    if (!focusable(control)) {
        return;
    }
    dialog.focus = index;
    // The toggle happens before the command, so the procedure reads the new state through
    // isDlgButtonChecked.
    if (control.kind == DialogControlKind::AutoCheckBox) {
        dialog.checked[index] = !dialog.checked[index];
    }
    sendCommand(dialog, id);
}

void dialogPressKey(Dialog& dialog, DialogKey key) {
    const auto& controls = dialog.layout->controls;
    switch (key) {
    case DialogKey::Enter: {
        // Enter presses the focused push button, otherwise the default one.
        bool onButton =
            dialog.focus >= 0 && (controls[dialog.focus].kind == DialogControlKind::Button ||
                                  controls[dialog.focus].kind == DialogControlKind::DefaultButton);
        // With focus on a check box, Enter sends the default button's id.
        sendCommand(dialog, onButton ? controls[dialog.focus].id : defaultButtonId(dialog));
        break;
    }
    case DialogKey::Escape:
        // Escape sends kIdCancel whether or not the layout has such a button.
        sendCommand(dialog, kIdCancel);
        break;
    case DialogKey::Space:
        if (dialog.focus >= 0) {
            // Space activates the focused control, toggling a check box or pressing a button.
            dialogActivateControl(dialog, controls[dialog.focus].id);
        }
        break;
    case DialogKey::Tab: {
        int count = static_cast<int>(controls.size());
        for (int step = 1; step <= count; ++step) {
            // Searches forward from the control after the focus, wrapping round; with one
            // focusable control it lands on itself after count steps, and with no controls the
            // loop does not run.
            int next = (dialog.focus + step) % count;
            if (focusable(controls[next])) {
                dialog.focus = next;
                break;
            }
        }
        break;
    }
    }
}

void dialogCloseBox(Dialog& dialog) {
    sendCommand(dialog, kIdCancel);
}

// A click counts when the button goes down and up over the same control, as with push buttons
// everywhere.
void dialogMouseDown(Dialog& dialog, int pixelX, int pixelY) {
    // -1 when the press is on no control, so the release cannot activate anything.
    dialog.pressed = controlIndexAt(dialog, pixelX, pixelY);
}

void dialogMouseUp(Dialog& dialog, int pixelX, int pixelY) {
    int index = controlIndexAt(dialog, pixelX, pixelY);
    int pressed = dialog.pressed;
    // Cleared before activation, so the button is no longer drawn sunken on the next redraw.
    dialog.pressed = -1;
    if (index >= 0 && index == pressed) {
        dialogActivateControl(dialog, dialog.layout->controls[index].id);
    }
}

int dialogControlAt(const Dialog& dialog, int pixelX, int pixelY) {
    int index = controlIndexAt(dialog, pixelX, pixelY);
    // 0 means no control is under the point.
    return index < 0 ? 0 : dialog.layout->controls[index].id;
}

// ---- drawing
// --------------------------------------------------------------------------------------------------

namespace {

// A 5 x 7 bitmap font with the letters the dialogs use; other characters draw as a box.
struct Glyph {
    char c;
    // Each row string holds five columns, '#' marking a lit dot.
    const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", ".....", "####.", "#...#", "####.", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};
// Drawn for any character the table lacks; glyphFor compares case-sensitively.
const Glyph kUnknownGlyph = {'?', {"#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#####"}};

constexpr int kGlyphScale = 2;
// Five dots plus one blank column at two pixels a dot: 12 pixels per character and 14 per line.
constexpr int kGlyphAdvance = 6 * kGlyphScale;
constexpr int kGlyphHeight = 7 * kGlyphScale;

const Glyph& glyphFor(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return g;
        }
    }
    return kUnknownGlyph;
}

int textWidth(const char* text) {
    // Counts the trailing blank column too: a four-character label measures 48 pixels.
    return static_cast<int>(std::strlen(text)) * kGlyphAdvance;
}

void drawText(SDL_Renderer* r, const char* text, int x, int y) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    for (const char* p = text; *p; ++p, x += kGlyphAdvance) {
        const Glyph& g = glyphFor(*p);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (g.rows[row][col] == '#') {
                    // Each lit dot is a filled 2 x 2 square.
                    SDL_Rect dot{x + col * kGlyphScale, y + row * kGlyphScale, kGlyphScale,
                                 kGlyphScale};
                    SDL_RenderFillRect(r, &dot);
                }
            }
        }
    }
}

SDL_Rect pixelRect(const DialogControl& c) {
    // Dialog units scaled by kDialogUnitPixels on every side.
    return SDL_Rect{c.x * kDialogUnitPixels, c.y * kDialogUnitPixels, c.width * kDialogUnitPixels,
                    c.height * kDialogUnitPixels};
}

void setColour(SDL_Renderer* r, int grey) {
    SDL_SetRenderDrawColor(r, grey, grey, grey, 255);
}

void drawFocus(SDL_Renderer* r, SDL_Rect box) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    // Every second pixel, giving the dotted focus outline.
    for (int x = box.x; x < box.x + box.w; x += 2) {
        SDL_RenderDrawPoint(r, x, box.y);
        SDL_RenderDrawPoint(r, x, box.y + box.h - 1);
    }
    for (int y = box.y; y < box.y + box.h; y += 2) {
        SDL_RenderDrawPoint(r, box.x, y);
        SDL_RenderDrawPoint(r, box.x + box.w - 1, y);
    }
}

void drawButton(SDL_Renderer* r, const DialogControl& c, bool focused, bool sunken) {
    SDL_Rect box = pixelRect(c);
    bool isDefault = c.kind == DialogControlKind::DefaultButton;
    // A default button gets a black outer frame, and its bevel moves one pixel inward.
    if (isDefault) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderDrawRect(r, &box);
        box = SDL_Rect{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
    }
    // Raised: light top and left edges, dark bottom and right; sunken draws grey above and white
    // below.
    setColour(r, sunken ? 128 : 255);
    SDL_RenderDrawLine(r, box.x, box.y, box.x + box.w - 1, box.y);
    SDL_RenderDrawLine(r, box.x, box.y, box.x, box.y + box.h - 1);
    setColour(r, sunken ? 255 : 64);
    SDL_RenderDrawLine(r, box.x, box.y + box.h - 1, box.x + box.w - 1, box.y + box.h - 1);
    SDL_RenderDrawLine(r, box.x + box.w - 1, box.y, box.x + box.w - 1, box.y + box.h - 1);
    int shift = sunken ? 1 : 0;
    // The label is centred in the box and moves one pixel down and right while pressed.
    drawText(r, c.text, box.x + (box.w - textWidth(c.text)) / 2 + shift,
             box.y + (box.h - kGlyphHeight) / 2 + shift);
    if (focused) {
        drawFocus(r, SDL_Rect{box.x + 4, box.y + 4, box.w - 8, box.h - 8});
    }
}

void drawCheckBox(SDL_Renderer* r, const DialogControl& c, bool checked, bool focused) {
    SDL_Rect area = pixelRect(c);
    // A 16 x 16 box at the left edge, centred vertically in the control's area.
    SDL_Rect box{area.x, area.y + (area.h - 16) / 2, 16, 16};
    setColour(r, 255);
    SDL_RenderFillRect(r, &box);
    setColour(r, 64);
    SDL_RenderDrawRect(r, &box);
    if (checked) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        // Each tick stroke is drawn twice, one pixel lower the second time, so it is two pixels
        // thick.
        for (int t = 0; t < 2; ++t) {
            SDL_RenderDrawLine(r, box.x + 3, box.y + 7 + t, box.x + 6, box.y + 10 + t);
            SDL_RenderDrawLine(r, box.x + 6, box.y + 10 + t, box.x + 12, box.y + 4 + t);
        }
    }
    int textX = box.x + box.w + 8;
    int textY = area.y + (area.h - kGlyphHeight) / 2;
    drawText(r, c.text, textX, textY);
    if (focused) {
        // The focus outline surrounds the label, not the box.
        drawFocus(r, SDL_Rect{textX - 3, textY - 3, textWidth(c.text) + 4, kGlyphHeight + 6});
    }
}

void drawGroupBox(SDL_Renderer* r, const DialogControl& c) {
    SDL_Rect box = pixelRect(c);
    // The frame starts half a line down so the label straddles its top edge.
    box.y += kGlyphHeight / 2;
    box.h -= kGlyphHeight / 2;
    setColour(r, 128);
    SDL_RenderDrawRect(r, &box);
    setColour(r, 255);
    // A grey rectangle with a white one a pixel inside gives the etched edge.
    SDL_Rect inner{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
    SDL_RenderDrawRect(r, &inner);
    SDL_Rect label{box.x + 8, box.y - kGlyphHeight / 2, textWidth(c.text) + 8, kGlyphHeight};
    // The label background uses the face colour drawDialog clears to, hiding the frame line behind
    // the text.
    SDL_SetRenderDrawColor(r, 212, 208, 200, 255);
    SDL_RenderFillRect(r, &label);
    drawText(r, c.text, label.x + 4, label.y);
}

void drawDialog(SDL_Renderer* r, const Dialog& dialog) {
    SDL_SetRenderDrawColor(r, 212, 208, 200, 255);
    // Every control is redrawn from scratch on each call.
    SDL_RenderClear(r);
    const auto& controls = dialog.layout->controls;
    for (size_t i = 0; i < controls.size(); ++i) {
        const DialogControl& c = controls[i];
        bool focused = dialog.focus == static_cast<int>(i);
        switch (c.kind) {
        case DialogControlKind::GroupBox:
            drawGroupBox(r, c);
            break;
        case DialogControlKind::AutoCheckBox:
            drawCheckBox(r, c, dialog.checked[i], focused);
            break;
        case DialogControlKind::DefaultButton:
        case DialogControlKind::Button:
            // pressed stays set until the button is released, so the pressed control is drawn
            // sunken even while the pointer is elsewhere.
            drawButton(r, c, focused, dialog.pressed == static_cast<int>(i));
            break;
        }
    }
    SDL_RenderPresent(r);
}

void handleDialogEvent(Dialog& dialog, const SDL_Event& e) {
    switch (e.type) {
    // A quit request and the window's close button act like the close box: a Cancel command.
    case SDL_QUIT:
        dialogCloseBox(dialog);
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            dialogCloseBox(dialog);
        }
        break;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            dialogPressKey(dialog, DialogKey::Enter);
            break;
        case SDLK_ESCAPE:
            dialogPressKey(dialog, DialogKey::Escape);
            break;
        case SDLK_SPACE:
            dialogPressKey(dialog, DialogKey::Space);
            break;
        case SDLK_TAB:
            dialogPressKey(dialog, DialogKey::Tab);
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Only the left button takes part.
        if (e.button.button == SDL_BUTTON_LEFT) {
            dialogMouseDown(dialog, e.button.x, e.button.y);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
            dialogMouseUp(dialog, e.button.x, e.button.y);
        }
        break;
    default:
        break;
    }
}

} // namespace

int runModalDialog(const DialogTemplate& layout, DialogProc proc, Dialog* state) {
    if (!platformInitVideo()) {
        return -1;
    }
    // The layout's size is in dialog units; its position goes to SDL unchanged.
    SDL_Window* window = SDL_CreateWindow(
        layout.caption, layout.x, layout.y, layout.width * kDialogUnitPixels,
        layout.height * kDialogUnitPixels, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    // On either failure the window is destroyed, video is shut down and -1 is returned.
    if (!renderer) {
        if (window) {
            SDL_DestroyWindow(window);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return -1;
    }
    platformSetFocusWindow(SDL_GetWindowID(window));
    SDL_RaiseWindow(window);

    Dialog local;
    // A caller-supplied state keeps the final check marks and result after return.
    Dialog& dialog = state ? *state : local;
    dialogStart(dialog, layout, proc);
    while (!dialog.ended) {
        platformDeliverScheduledEvents();
        SDL_Event e;
        bool any = false;
        // Polling stops as soon as the dialog ends, leaving later events queued.
        while (!dialog.ended && SDL_PollEvent(&e)) {
            any = true;
            handleDialogEvent(dialog, e);
        }
        // An ended dialog is not drawn again.
        if (dialog.ended) {
            break;
        }
        drawDialog(renderer, dialog);
        // Only a turn without events sleeps 10 ms and counts as idle, so bursts of input are
        // handled without delay.
        if (!any) {
            platformCountIdleTurn();
            SDL_Delay(10);
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    platformSetFocusWindow(0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The value the procedure passed to endDialog.
    return dialog.result;
}
