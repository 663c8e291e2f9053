// The interface every scene implements. Operations in slot order; only render and load are
// called by the framework. phase() and clock() come after the five slots: the schedule watch and
// the capture ask phase() which scenes have started and which are over.
#pragma once

struct DemoContext;
struct FrameInputs;
struct RenderTarget;

// Where a presentation scene stands after the last frame: waiting for its predecessor's flag,
// active (its clock runs and it draws), or past its end condition (it draws nothing more).
enum class ScenePhase { Waiting, Active, Over };

class Scene {
public:
    virtual void setTime(const double& t) = 0;
    // timeStep points at the frame driver's single step; a scene may scale it in place and the
    // scenes rendered after it in the same frame see the scaled value.
    virtual void render(double* timeStep, RenderTarget& target, DemoContext& ctx,
                        FrameInputs* inputs) = 0;
    virtual void reservedHookA() {}
    virtual void load(DemoContext& ctx) = 0;
    virtual void reservedHookB() {}
    // The loading screen is never scheduled and stays Waiting.
    virtual ScenePhase phase() const { return ScenePhase::Waiting; }
    // The scene's own clock (its localTime) after the last frame, for tools and tests that look
    // at a scene by its own time.
    virtual double clock() const { return 0.0; }

protected:
    ~Scene() = default; // scenes live for the whole run and are never deleted
};
