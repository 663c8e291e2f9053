// Shared set-up for the shell tests: fresh shell state, no forced faults, and message boxes
// recorded instead of shown.
#pragma once

#include "app/gl_window.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "assets/asset_stream.h"
#include "driver/frame_clock.h"
#include "framework/scene_table.h"
#include "platform/message_box.h"
#include "platform/platform.h"
#include "support/jpeg_reference.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A run directory holding the one texture start-up loads before any scene (the film grain), so
// that opening the window runs the whole start-up instead of stopping at the missing file.
inline const tvtest::TempDir& startupDataDir() {
    static const tvtest::TempDir dir;
    static const bool written = [] {
        std::vector<uint8_t> bytes =
            jpegref::encode(jpegref::makePhotoImage(16, 16, 3), jpegref::EncodeOptions{});
        scrambleBytes(bytes.data(), bytes.size(), assetScrambleMask);
        std::filesystem::create_directories(dir.path() / "textures");
        FILE* file = std::fopen(dir.file("textures/superfilm3.jpg").c_str(), "wb");
        const bool ok =
            file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file != nullptr) {
            std::fclose(file);
        }
        return ok;
    }();
    EXPECT_TRUE(written);
    return dir;
}

struct RecordedBox {
    std::string caption;
    std::string text;
    MessageBoxStyle style;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousDirectory = std::filesystem::current_path();
        std::filesystem::current_path(startupDataDir().path());
        resetShellState();
        // Windows opened in this process start without music: the track is not in the test
        // directory, and its absence would end the process during start-up.
        demoSettings.musicEnabled = false;
        // The scenes are left out: the shell does not depend on them, their assets are not in the
        // start-up directory, and loading them would slow every window opened.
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
        std::filesystem::current_path(previousDirectory);
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const RecordedBox& b : boxes) {
            texts.push_back(b.text);
        }
        return texts;
    }

    std::filesystem::path previousDirectory;
    std::vector<RecordedBox> boxes;
    MessageBoxAnswer questionAnswer = MessageBoxAnswer::Yes;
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
