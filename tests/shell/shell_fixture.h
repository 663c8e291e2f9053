// Shared set-up for the shell tests: fresh shell state, no forced faults, and message boxes
// recorded instead of shown.
#pragma once

#include "app/gl_window.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "framework/scene_table.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "timing/frame_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

struct RecordedBox {
    std::string caption;
    std::string text;
    MessageBoxStyle style;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetShellState();
        // Windows opened in this process start without music: the track is not in the test
        // directory, and its absence would end the process during start-up.
        demoSettings.musicEnabled = false;
        // Start-up loads the shared film grain from the run directory; the scenes are left out,
        // as the shell does not depend on them and loading them would slow every window opened.
        startDir = std::filesystem::current_path();
        std::filesystem::current_path(TV_RUN_DIR);
        savedFactories = sceneFactories;
        sceneFactories = SceneFactories{};
        setupDialogPresets = SetupDialogPresets();
        platformFaults() = PlatformFaults();
        platformClearScheduledEvents();
        useDefaultClockSource();
        clearQuitMessage();
        boxes.clear();
        questionAnswer = MessageBoxAnswer::Yes;
        setMessageBoxResponder([this](const char* caption, const char* text, MessageBoxStyle s) {
            boxes.push_back({caption, text, s});
            return s == MessageBoxStyle::YesNoExclamation ? questionAnswer : MessageBoxAnswer::Ok;
        });
    }
    void TearDown() override {
        platformFaults() = PlatformFaults();
        if (glWindow()) {
            killGlWindow();
        }
        setMessageBoxResponder(nullptr);
        platformClearScheduledEvents();
        sceneFactories = savedFactories;
        std::filesystem::current_path(startDir);
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& b : boxes) {
            texts.push_back(b.text);
        }
        return texts;
    }

    std::vector<RecordedBox> boxes;
    MessageBoxAnswer questionAnswer = MessageBoxAnswer::Yes;
    std::filesystem::path startDir;
    SceneFactories savedFactories;
};

inline SyntheticEvent keyEvent(SyntheticKind kind, int key) {
    SyntheticEvent e;
    e.kind = kind;
    e.key = key;
    return e;
}

inline SyntheticEvent simpleEvent(SyntheticKind kind) {
    SyntheticEvent e;
    e.kind = kind;
    return e;
}
