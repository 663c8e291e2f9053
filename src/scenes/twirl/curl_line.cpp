#include "scenes/twirl/curl_line.h"

#include "math/random.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

} // namespace

void CurlLine::reset() {
    angle = 0.0;
    speed = 1.8;
    turn = 0.0;
    radius = 20.0;
    direction = 1.0;
    points.clear();
    turns = 0;
}

void advanceCurl(CurlLine& curl, double step) {
    // With the frame's seed this makes the length of every turn a function of its index.
    for (int32_t k = 0; k < curl.turns + 1000; ++k) {
        randomInt();
    }
    if (curl.radius <= 0.5 || curl.points.size() >= static_cast<size_t>(kCurlMaxPoints)) {
        return;
    }
    // A paused frame would append the last point again.
    if (!(step > 0.0)) {
        return;
    }
    curl.angle += curl.speed * curl.direction * step;
    curl.turn += curl.speed * step;
    if (curl.turn > kTwoPi * (0.3 + 0.7 * randomUnit())) {
        curl.turns += 1;
        curl.turn = 0.0;
        curl.radius -= 0.8;
        curl.direction = -curl.direction;
    }
    curl.points.emplace_back(static_cast<float>(0.1 * curl.direction),
                             static_cast<float>(curl.radius * std::sin(curl.angle)),
                             static_cast<float>(curl.radius * std::cos(curl.angle)));
}
