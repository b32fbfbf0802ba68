#pragma once

// Host callbacks that write a working file back into a compressed file and extract one from it;
// true on success. The mode argument of the zip callback is the host's convention.
using VelkZipOneFileCallback = bool (*)(const wchar_t* file, const wchar_t* target, int mode);
using VelkExtractOneFileCallback = bool (*)(const wchar_t* source, const wchar_t* file);

// The process-wide callback slots, empty at start; set them before concurrent use. Null removes a
// callback.
struct VelkSurfaceFileCallbacks {
    static VelkZipOneFileCallback zipOneFile();
    static void setZipOneFile(VelkZipOneFileCallback callback);
    static VelkExtractOneFileCallback extractOneFile();
    static void setExtractOneFile(VelkExtractOneFileCallback callback);
};
