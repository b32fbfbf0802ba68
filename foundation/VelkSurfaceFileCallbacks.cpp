/*
 * Keeps the two host callbacks in plain file-scope pointers: a setter overwrites its slot, and a
 * getter returns the pointer by value, which a later set does not change.
 */
#include "foundation/VelkSurfaceFileCallbacks.h"

namespace {

VelkZipOneFileCallback gZipOneFile = nullptr;
VelkExtractOneFileCallback gExtractOneFile = nullptr;

} // namespace

VelkZipOneFileCallback VelkSurfaceFileCallbacks::zipOneFile()
{
    return gZipOneFile;
}

void VelkSurfaceFileCallbacks::setZipOneFile(VelkZipOneFileCallback callback)
{
    gZipOneFile = callback;
}

VelkExtractOneFileCallback VelkSurfaceFileCallbacks::extractOneFile()
{
    return gExtractOneFile;
}

void VelkSurfaceFileCallbacks::setExtractOneFile(VelkExtractOneFileCallback callback)
{
    gExtractOneFile = callback;
}
