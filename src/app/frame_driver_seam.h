// What the message loop and the start-up sequence need from the frame driver: the presentation
// clock, the previous clock reading and runFrame (defined in driver/frame_driver.cpp).
#pragma once

#include "driver/frame_driver.h"
