#pragma once

// Marks the classes and functions that the shared library exports; everything else stays hidden.
#define VELK_EXPORT __attribute__((visibility("default")))
