// Numeric constants the geometry, curves and scenes share.
#pragma once

// Pi as a double literal: every angle and curve computes in double and narrows later.
constexpr double kPi = 3.14159265358979323846;
