// The presentation's schedule: the six scenes in the order the viewer sees them, when each one
// starts, hands over and last draws in presentation time, and the watch that notices those
// moments while the presentation plays (capture prints them).
#pragma once

#include <array>
#include <cstdint>
#include <string>

class Scene;

enum class SceneId : int32_t { Logo, Island, Moon, Twirl, Water, Shark };
constexpr int32_t kPresentationSceneCount = 6;

struct SceneScheduleEntry {
    SceneId id;
    const char* name;   // as --scene takes it
    double firstActive; // presentation seconds of the first frame it draws
    double handOver;    // when it sets its flag (the presentation's end for the shark)
    double lastDrawn;   // its last drawing frame
};

// In viewing order; the times are those of a steady 60 fps step.
extern const std::array<SceneScheduleEntry, kPresentationSceneCount> kSceneSchedule;

const SceneScheduleEntry& scheduleEntry(SceneId id);
// False when `name` is not one of logo, island, moon, twirl, water, shark.
bool sceneIdFromName(const std::string& name, SceneId& id);
// "logo, island, moon, twirl, water, shark", for messages and --help.
std::string sceneNameList();

// The hand-over flags a preview of `id` starts with: those of every scene before it set (so it
// starts at once), its own and every later one clear. The logo preview keeps the flags of the
// original single-scene preview: every scene flag set, demoEnded clear.
void setPreviewHandoverFlags(SceneId id);

// Follows the scenes' phases from frame to frame.
struct ScheduleWatch {
    std::array<int32_t, kPresentationSceneCount> phases{}; // ScenePhase of the last look
    bool ended = false;                                    // demoEnded was seen
};

enum class ScheduleEventKind { SceneStarts, SceneEnds, PresentationEnds };

struct ScheduleEvent {
    ScheduleEventKind kind;
    SceneId scene; // the scene that starts or ends (the shark for PresentationEnds)
    double time;   // presentation seconds of the frame it happened in
};

// Looks at the built scenes after a frame at presentation time t and calls `report` for each
// scene that started or ended in it and, once, when demoEnded is first seen.
void watchSchedule(ScheduleWatch& watch, double t, void (*report)(const ScheduleEvent& event));
// "island starts at 46.02 s", "island ends at 116.63 s", "presentation ends at 470.31 s".
std::string describeScheduleEvent(const ScheduleEvent& event);
