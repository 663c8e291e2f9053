// The interface every scene implements. Operations in slot order; only render and load are
// called by the framework.
#pragma once

struct DemoContext;
struct FrameInputs;
struct RenderTarget;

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

protected:
    ~Scene() = default; // scenes live for the whole run and are never deleted
};
