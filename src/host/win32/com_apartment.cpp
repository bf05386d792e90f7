#include "com_apartment.h"

#include <objbase.h>

namespace corvella::win32 {

ComApartment::ComApartment()
{
    // S_FALSE (already initialised the same way) still takes a reference to release.
    m_initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

ComApartment::~ComApartment()
{
    // Releasing a reference this object never took would tear down somebody else's COM.
    if (m_initialised) {
        CoUninitialize();
    }
}

} // namespace corvella::win32
