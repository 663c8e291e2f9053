// Tables for scene tests: which layers a viewer sees when (presence tables, on the layer probe),
// and where the camera stands when (camera tables).
//
// A presence table is a list of rows (time on the scene's clock, item, pixels): at that time,
// leaving the item out of the frame changes at least that many pixels of the finished picture,
// or, for kNoPixel, none at all. checkPresenceTable plays the scene once from its start on the
// capture's 60 fps step and probes each time of the table in order (the layer probe, see
// bench/probe/layer_probe.h), leaving out only the items its rows name at that time: a table of
// rows at a dozen times costs about two passes through the scene stepped fast (the plan and the
// play) plus, per time, the warm-up frames and one whole frame per item of its rows.
//
// The probe forks the test process for every rendering of a probed frame, so the GL context must
// rasterise on one thread: including this header arranges that before main runs.
//
//   TEST_F(LayerTableTest, TwirlLayers) {
//       checkPresenceTable(SceneId::Twirl, {
//           {21.5, "shells", 2000},
//           {22.1, "shells", kNoPixel},
//       });
//   }
#pragma once

#include "math/vector3.h"
#include "probe/layer_probe.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace layertables {

inline const bool kProbeProcessPrepared = (prepareLayerProbeProcess(), true);

constexpr int64_t kNoPixel = 0;

struct PresenceRow {
    double time;      // on the scene's clock (its localTime): the first frame at or past it
    const char* item; // as the scene reports it through itemEnded
    int64_t pixels;   // at least this many pixels change; kNoPixel: not one pixel changes
};

class LayerTableTest : public scenetest::SceneTest {
protected:
    void SetUp() override {
        scenetest::SceneTest::SetUp();
        if (!IsSkipped() && layerProbeOpenedBefore()) {
            GTEST_SKIP() << "the layer probe opens one scene per process: run these tests one "
                            "at a time (ctest runs each in its own process)";
        }
    }

    // Plays the scene and checks every row; the probe's table of a time is printed with each
    // failure at that time.
    void checkPresenceTable(SceneId id, std::vector<PresenceRow> rows,
                            const LayerProbeOptions& options = LayerProbeOptions()) {
        std::stable_sort(rows.begin(), rows.end(), [](const PresenceRow& a, const PresenceRow& b) {
            return a.time < b.time;
        });
        LayerProbe probe;
        std::string error;
        ASSERT_TRUE(openLayerProbe(probe, ctx, target(), id, options, error)) << error;
        const double start = scheduleEntry(id).firstActive;
        std::vector<double> times;
        for (const PresenceRow& row : rows) {
            if (times.empty() || times.back() != row.time) {
                times.push_back(row.time);
            }
        }
        ASSERT_TRUE(planLayerProbe(probe, ctx, times, ProbeClock::Scene, error)) << error;
        ProbedFrame frame;
        for (size_t i = 0;
             i < rows.size() && probeNextFrame(probe, ctx, frame, itemsAt(rows, i));) {
            const double time = rows[i].time;
            const std::string table = formatProbedFrame(frame, start);
            ASSERT_EQ(frame.error, "") << "at scene time " << time << "\n" << table;
            for (; i < rows.size() && rows[i].time == time; ++i) {
                checkRow(rows[i], frame, table);
            }
        }
    }

private:
    // The items of the rows at the time of row `first`: only they are left out of that frame.
    static std::vector<std::string> itemsAt(const std::vector<PresenceRow>& rows, size_t first) {
        std::vector<std::string> items;
        for (size_t i = first; i < rows.size() && rows[i].time == rows[first].time; ++i) {
            items.push_back(rows[i].item);
        }
        return items;
    }

    static void checkRow(const PresenceRow& row, const ProbedFrame& frame,
                         const std::string& table) {
        auto found = std::find_if(frame.items.begin(), frame.items.end(),
                                  [&](const ProbeItem& item) { return item.name == row.item; });
        if (found == frame.items.end()) {
            ADD_FAILURE() << "'" << row.item << "' is not reported at scene time " << row.time
                          << "\n"
                          << table;
            return;
        }
        if (row.pixels == kNoPixel) {
            EXPECT_EQ(found->pixelsChanged, 0)
                << "'" << row.item << "' should change nothing at scene time " << row.time << "\n"
                << table;
        } else {
            EXPECT_GE(found->pixelsChanged, row.pixels)
                << "'" << row.item << "' should be seen at scene time " << row.time << "\n"
                << table;
        }
    }
};

// ---- camera tables -----------------------------------------------------------------------------

struct CameraView {
    Vector3 eye;
    Vector3 target;
    double fov = 75.0; // degrees of the scene perspective (75 + fovAdjust)
};

struct CameraRow {
    double time;
    CameraView expected;
};

// Every row's eye, target and field of view within `tolerance` of what `viewAt` gives at its time.
inline void checkCameraTable(const std::vector<CameraRow>& rows,
                             const std::function<CameraView(double)>& viewAt,
                             double tolerance = 1e-3) {
    for (const CameraRow& row : rows) {
        const CameraView got = viewAt(row.time);
        const auto near = [&](const char* what, const Vector3& want, const Vector3& have) {
            const double off =
                std::max({std::fabs(double(want.x) - have.x), std::fabs(double(want.y) - have.y),
                          std::fabs(double(want.z) - have.z)});
            EXPECT_LE(off, tolerance)
                << what << " at " << row.time << ": expected (" << want.x << ", " << want.y << ", "
                << want.z << "), got (" << have.x << ", " << have.y << ", " << have.z << ")";
        };
        near("eye", row.expected.eye, got.eye);
        near("target", row.expected.target, got.target);
        EXPECT_NEAR(got.fov, row.expected.fov, tolerance) << "field of view at " << row.time;
    }
}

} // namespace layertables
