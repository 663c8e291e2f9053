/*
 * Derives the hand-over flags a preview starts with, and turns frame-to-frame phase changes of the
 * built scenes into start, end and presentation-end events with readable text. watchSchedule
 * compares each scene's phase() with the value stored in the watch at the last call, reports any
 * change, then stores the new phase. It must therefore be called once per frame with the same
 * watch to see every transition.
 */
#include "framework/scene_schedule.h"

#include "framework/handover.h"
#include "framework/scene.h"
#include "framework/scene_table.h"

#include <cstdio>

void setPreviewHandoverFlags(SceneId id) {
    if (id == SceneId::Logo) {
        setHandoverFlags(true, true, true, true, true, false);
        return;
    }
    // A scene's flags come from its position in viewing order. Moon (2) sets the logo and island
    // flags and clears the moon, twirl and water flags.
    const int32_t n = static_cast<int32_t>(id);
    setHandoverFlags(n > 0, n > 1, n > 2, n > 3, n > 4, false);
}

void watchSchedule(ScheduleWatch& watch, double t, void (*report)(const ScheduleEvent& event)) {
    for (const SceneScheduleEntry& entry : kSceneSchedule) {
        const Scene* scene = scheduledScene(entry.id);
        // Scenes that are not built, such as every scene but one in a preview, are skipped, and
        // their stored phase stays Waiting.
        if (scene == nullptr) {
            continue;
        }
        int32_t& seen = watch.phases[static_cast<size_t>(entry.id)];
        const ScenePhase now = scene->phase();
        const ScenePhase before = static_cast<ScenePhase>(seen);
        // A scene that goes from Waiting straight to Over between two calls is reported as both
        // starting and ending at the same t.
        if (before == ScenePhase::Waiting && now != ScenePhase::Waiting) {
            report({ScheduleEventKind::SceneStarts, entry.id, t});
        }
        // The shark ends the presentation itself; that is reported below.
        if (before != ScenePhase::Over && now == ScenePhase::Over && entry.id != SceneId::Shark) {
            report({ScheduleEventKind::SceneEnds, entry.id, t});
        }
        seen = static_cast<int32_t>(now);
    }
    // The ended latch reports the presentation's end only once, even though demoEnded stays set.
    if (demoEnded && !watch.ended) {
        watch.ended = true;
        report({ScheduleEventKind::PresentationEnds, SceneId::Shark, t});
    }
}

std::string describeScheduleEvent(const ScheduleEvent& event) {
    // A name from the table plus a two-decimal time fits easily; snprintf would cut off longer
    // text.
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
