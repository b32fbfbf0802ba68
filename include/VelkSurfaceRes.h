#pragma once

#include "VelkSurfaceExport.h"

// Makes the engine's own resource library the source of loaded texts for one scope, and gives the previous
// source back when the scope ends; scopes nest. When the resource library could not be loaded at start-up,
// the current source stays as it was. The source is process-wide: texts are loaded on the caller's thread only.
class VELK_EXPORT VelkSurfaceRes {
public:
    VelkSurfaceRes();
    virtual ~VelkSurfaceRes();
    VelkSurfaceRes(const VelkSurfaceRes&) = delete;
    VelkSurfaceRes& operator=(const VelkSurfaceRes&) = delete;

private:
    void* m_savedHandle; // the resource handle that was current at construction
};
