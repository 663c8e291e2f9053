// The schedule's table and its look-ups, apart from the watch: they need no scene or GL state, so
// the asset tools link them in builds without the engine.
#include "framework/scene_schedule.h"

const std::array<SceneScheduleEntry, kPresentationSceneCount> kSceneSchedule = {{
    {SceneId::Logo, "logo", 0.0, 46.0, 54.9},
    {SceneId::Island, "island", 46.0, 112.8, 116.6},
    {SceneId::Moon, "moon", 112.8, 167.4, 167.4},
    {SceneId::Twirl, "twirl", 167.4, 240.6, 247.0},
    {SceneId::Water, "water", 240.6, 330.0, 334.0},
    {SceneId::Shark, "shark", 330.0, 470.3, 470.3},
}};

const SceneScheduleEntry& scheduleEntry(SceneId id) {
    return kSceneSchedule[static_cast<size_t>(id)];
}

bool sceneIdFromName(const std::string& name, SceneId& id) {
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        if (name == entry.name) {
            id = entry.id;
            return true;
        }
    }
    return false;
}

std::string sceneNameList() {
    std::string list;
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        list += list.empty() ? "" : ", ";
        list += entry.name;
    }
    return list;
}
