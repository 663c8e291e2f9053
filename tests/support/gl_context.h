// A hidden window with a compatibility-profile GL context for tests, created once per test
// program and kept current until it exits. Under SDL_VIDEODRIVER=offscreen this is a real Mesa
// context with no display.
#pragma once

#include <GL/gl.h>
#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace testgl {

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0;
    int height = 0;
};

// The shared test window (created on first use); null window when no context can be made.
inline Window& sharedWindow(int width = 800, int height = 600) {
    static Window shared = [&] {
        Window w;
        if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
            SDL_setenv("SDL_VIDEODRIVER", "offscreen", 0);
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            return w;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        w.window =
            SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (w.window == nullptr) {
            return w;
        }
        w.context = SDL_GL_CreateContext(w.window);
        if (w.context == nullptr) {
            SDL_DestroyWindow(w.window);
            w.window = nullptr;
            return w;
        }
        SDL_GL_MakeCurrent(w.window, w.context);
        w.width = width;
        w.height = height;
        return w;
    }();
    return shared;
}

// Fixture base: skips when no context can be made and resets the common state before each test.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Window& w = sharedWindow();
        if (w.context == nullptr) {
            GTEST_SKIP() << "no GL context: " << SDL_GetError();
        }
        SDL_GL_MakeCurrent(w.window, w.context);
        glViewport(0, 0, w.width, w.height);
        for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glLoadIdentity();
        }
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    int width() const { return sharedWindow().width; }
    int height() const { return sharedWindow().height; }
};

struct Rgba {
    unsigned char r, g, b, a;
};

inline Rgba readPixel(int x, int y) {
    Rgba p{};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &p);
    return p;
}

// Vertices captured in feedback mode: window x, y, z and the texture coordinates s, t.
struct FeedbackVertex {
    float x, y, z, s, t;
};

struct FeedbackPrimitive {
    GLfloat token;
    std::vector<FeedbackVertex> vertices;
};

// Runs draw() in GL_FEEDBACK mode (3D, colour, texture) and parses what it emitted.
template <typename Draw> std::vector<FeedbackPrimitive> captureFeedback(Draw draw) {
    std::vector<GLfloat> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint count = glRenderMode(GL_RENDER);
    std::vector<FeedbackPrimitive> primitives;
    // Each vertex: x, y, z, r, g, b, a, s, t, r, q.
    auto readVertex = [&](GLint& i) {
        FeedbackVertex v{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 7], buffer[i + 8]};
        i += 11;
        return v;
    };
    for (GLint i = 0; i < count;) {
        FeedbackPrimitive primitive{buffer[i++], {}};
        int vertices = 0;
        if (primitive.token == GL_POLYGON_TOKEN) {
            vertices = static_cast<int>(buffer[i++]);
        } else if (primitive.token == GL_LINE_TOKEN || primitive.token == GL_LINE_RESET_TOKEN) {
            vertices = 2;
        } else if (primitive.token == GL_POINT_TOKEN) {
            vertices = 1;
        } else if (primitive.token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        }
        for (int k = 0; k < vertices; ++k) {
            primitive.vertices.push_back(readVertex(i));
        }
        primitives.push_back(primitive);
    }
    return primitives;
}

} // namespace testgl
