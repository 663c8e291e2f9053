// What the message loop and the start-up sequence need from the frame driver: the presentation
// clock, the previous clock reading and runFrame (defined in timing/frame_driver.cpp).
#pragma once

#include "timing/frame_driver.h"
