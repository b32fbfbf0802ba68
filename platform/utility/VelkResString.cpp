/*
 * Turns a numeric identifier into text by asking the current module's exported lookup function,
 * which is found by symbol name at each call, so a switch of module takes effect at the next load.
 */
#include "platform/utility/VelkResString.h"

#include <atomic>
#include <cstdarg>
#include <dlfcn.h>

#include "platform/utility/VelkWideFormat.h"

namespace {

std::atomic<VelkResString::ResourceHandle> g_currentModule{nullptr};

// The text of the identifier in the current module, or null.
const wchar_t* lookUp(unsigned id)
{
    // Read once, so the null check and dlsym use the same handle even when another thread stores a
    // new one in between.
    void* module = g_currentModule.load();
    if (!module) return nullptr;
    const auto lookup =
        reinterpret_cast<VelkResString::LookupFunction>(dlsym(module, VelkResString::kResourceLookupSymbol));
    return lookup ? lookup(id) : nullptr;
}

} // namespace

VelkResString::VelkResString(const wchar_t* text) : m_text(text ? text : L"") {}

bool VelkResString::loadString(unsigned id)
{
    const wchar_t* text = lookUp(id);
    m_text = text ? text : L"";
    return text != nullptr;
}

bool VelkResString::format(unsigned id, ...)
{
    const wchar_t* pattern = lookUp(id);
    m_text.clear();
    if (!pattern) return false;
    std::va_list args;
    va_start(args, id);
    const bool ok = VelkWideFormat::format(pattern, args, m_text);
    va_end(args);
    return ok;
}

VelkResString::ResourceHandle VelkResString::getResourceHandle()
{
    return g_currentModule.load();
}

void VelkResString::setResourceHandle(ResourceHandle module)
{
    g_currentModule.store(module);
}
