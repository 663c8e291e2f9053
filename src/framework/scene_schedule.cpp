#include "framework/scene_schedule.h"

#include "framework/handover.h"
#include "framework/scene.h"
#include "framework/scene_table.h"

#include <cstdio>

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

void setPreviewHandoverFlags(SceneId id) {
    if (id == SceneId::Logo) {
        setHandoverFlags(true, true, true, true, true, false);
        return;
    }
    const int32_t n = static_cast<int32_t>(id);
    setHandoverFlags(n > 0, n > 1, n > 2, n > 3, n > 4, false);
}

void watchSchedule(ScheduleWatch& watch, double t, void (*report)(const ScheduleEvent& event)) {
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        const Scene* scene = scheduledScene(entry.id);
        if (scene == nullptr) {
            continue;
        }
        int32_t& seen = watch.phases[static_cast<size_t>(entry.id)];
        const ScenePhase now = scene->phase();
        const ScenePhase before = static_cast<ScenePhase>(seen);
        if (before == ScenePhase::Waiting && now != ScenePhase::Waiting) {
            report({ScheduleEventKind::SceneStarts, entry.id, t});
        }
        // The shark ends the presentation itself; that is reported below.
        if (before != ScenePhase::Over && now == ScenePhase::Over && entry.id != SceneId::Shark) {
            report({ScheduleEventKind::SceneEnds, entry.id, t});
        }
        seen = static_cast<int32_t>(now);
    }
    if (demoEnded && !watch.ended) {
        watch.ended = true;
        report({ScheduleEventKind::PresentationEnds, SceneId::Shark, t});
    }
}

std::string describeScheduleEvent(const ScheduleEvent& event) {
    char text[96];
    const char* name = scheduleEntry(event.scene).name;
    switch (event.kind) {
    case ScheduleEventKind::SceneStarts:
        std::snprintf(text, sizeof text, "%s starts at %.2f s", name, event.time);
        break;
    case ScheduleEventKind::SceneEnds:
        std::snprintf(text, sizeof text, "%s ends at %.2f s", name, event.time);
        break;
    case ScheduleEventKind::PresentationEnds:
        std::snprintf(text, sizeof text, "presentation ends at %.2f s", event.time);
        break;
    }
    return text;
}
