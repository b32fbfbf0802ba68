#pragma once

#include <memory>

class VelkSurfaceTinLightWeightImp;

// The engine's process-wide lifetime, fixed in one place. Loading the engine (as a shared library or
// linked into a program) makes this object among its first statics: the storage tables that engine
// memory is released through, then the resource library opened beside the engine. Unloading it, by
// dlclose or at exit, destroys it before those tables and releases in this order: the scratch
// light-weight TIN (its records still have their storage), the resource library, the zip and extract
// callback slots. The exact predicates are set up by their own load-time constructor.
class VelkSurfaceModule {
public:
    static VelkSurfaceModule& instance();

    // The resource library's handle; null when it is missing or already released.
    void* resourceLibrary() const { return m_resourceLibrary; }
    // The process-wide scratch TIN of natural-neighbour elevation, made on first use. Not locked: no
    // two natural-neighbour computations may run at once anywhere in the process.
    VelkSurfaceTinLightWeightImp& scratchTin();

    VelkSurfaceModule(const VelkSurfaceModule&) = delete;
    VelkSurfaceModule& operator=(const VelkSurfaceModule&) = delete;

private:
    VelkSurfaceModule();
    ~VelkSurfaceModule();

    void* m_resourceLibrary = nullptr;
    std::unique_ptr<VelkSurfaceTinLightWeightImp> m_scratchTin;
};
