/*
 * Construction passes the new context to createCgContext, before any scene loads.
 */
#include "framework/demo_context.h"

#include "render/effects.h"

DemoContext::DemoContext() {
    createCgContext(*this);
}
